// X windows of the test desktop and the desktop's own file choosers as a person drives them: found
// by their titles and window role, given keys and text through the X server, and photographed once
// their picture has settled.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { until } from './page.mjs';

export { until };

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8', stdio: 'pipe' }).trim();

/** The ids of the visible windows whose name matches the regular expression `namePattern`. */
export function visibleWindows(namePattern) {
  try {
    return x('xdotool', 'search', '--onlyvisible', '--name', namePattern).split('\n');
  } catch {
    return [];
  }
}

function property(id, name) {
  try {
    return x('xprop', '-id', id, name);
  } catch {
    return '';
  }
}

/**
 * The visible GTK file choosers, by their titles and window role.
 */
export const visibleChoosers = () =>
  visibleWindows('^(Buka|Simpan) file$').filter((id) =>
    property(id, 'WM_WINDOW_ROLE').includes('"GtkFileChooserDialog"'),
  );

/**
 * The dialogs that stand over the chooser: its "replace?" question. The entry's completion popup
 * stands over it too, but is no dialog.
 */
export const questionsOver = (chooser) =>
  visibleWindows('.*').filter((id) => {
    const owner = /# (0x[0-9a-f]+)/.exec(property(id, 'WM_TRANSIENT_FOR'));
    return (
      owner !== null &&
      Number(owner[1]) === Number(chooser) &&
      property(id, '_NET_WM_WINDOW_TYPE').includes('_NET_WM_WINDOW_TYPE_DIALOG')
    );
  });

export const waitForChooser = () => until('the file chooser', () => visibleChoosers()[0]);
export const closed = (id) => () => !visibleChoosers().includes(id);

/** Gives the window the keyboard, then sends it keys (`key`) or text (`type`). */
export function keys(id, ...steps) {
  x('xdotool', 'windowfocus', '--sync', id);
  for (const [kind, value] of steps) {
    if (kind === 'type') x('xdotool', 'type', '--delay', '15', value);
    else x('xdotool', 'key', '--clearmodifiers', value);
  }
}

/**
 * Presses `key` in the window until `done` holds. Typing a path can leave the entry's completion
 * popup open, and the popup takes the first Return or Escape for itself.
 */
export async function pressUntil(id, key, what, done) {
  await until(
    what,
    async () => {
      if (await done()) return true;
      try {
        keys(id, ['key', key]);
        return await until(what, done, 1500);
      } catch {
        return false;
      }
    },
    15000,
  );
}

export const pressUntilClosed = (id, key) =>
  pressUntil(id, key, `the file chooser to close on ${key}`, closed(id));

/** Writes a PNG of the window once two captures in a row agree, so the picture is settled. */
export async function screenshot(id, path) {
  let previous;
  const latest = await until('a settled picture of the chooser', () => {
    const picture = execFileSync('import', ['-window', id, 'png:-'], { env: process.env });
    const settled = previous !== undefined && picture.equals(previous);
    previous = picture;
    return settled && picture;
  });
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, latest);
}
