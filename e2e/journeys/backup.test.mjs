// The library's backup file through the desktop's own file choosers: export in one app, import
// into another with fresh data folders, cancels, and a picture that only carries the extension.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../support/app.mjs';
import { withEngine } from '../support/probe.mjs';

const ARTIFACTS = 'e2e/artifacts';
const STORAGE_KEY = 'tayora:library';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8', stdio: 'pipe' }).trim();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it gives something other than undefined, null or false. */
async function until(what, probe, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}

function visibleWindows(namePattern) {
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
const visibleChoosers = () =>
  visibleWindows('^(Buka|Simpan) file$').filter((id) =>
    property(id, 'WM_WINDOW_ROLE').includes('"GtkFileChooserDialog"'),
  );

/**
 * The dialogs that stand over the chooser: its "replace?" question. The entry's completion popup
 * stands over it too, but is no dialog.
 */
const questionsOver = (chooser) =>
  visibleWindows('.*').filter((id) => {
    const owner = /# (0x[0-9a-f]+)/.exec(property(id, 'WM_TRANSIENT_FOR'));
    return (
      owner !== null &&
      Number(owner[1]) === Number(chooser) &&
      property(id, '_NET_WM_WINDOW_TYPE').includes('_NET_WM_WINDOW_TYPE_DIALOG')
    );
  });

const waitForChooser = () => until('the file chooser', () => visibleChoosers()[0]);
const closed = (id) => () => !visibleChoosers().includes(id);

/** Gives the window the keyboard, then sends it keys (`key`) or text (`type`). */
function keys(id, ...steps) {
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
async function pressUntil(id, key, what, done) {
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

const pressUntilClosed = (id, key) =>
  pressUntil(id, key, `the file chooser to close on ${key}`, closed(id));

/** Writes a PNG of the window once two captures in a row agree, so the picture is settled. */
async function screenshot(id, path) {
  let previous;
  const latest = await until('a settled picture of the chooser', () => {
    const picture = execFileSync('import', ['-window', id, 'png:-'], { env: process.env });
    const settled = previous !== undefined && picture.equals(previous);
    previous = picture;
    return settled && picture;
  });
  mkdirSync(ARTIFACTS, { recursive: true });
  writeFileSync(path, latest);
}

// Each probe load is a fresh copy of the library modules, so each step first reads the stored
// library, as the interface does at start-up.
const library = (driver, body, ...args) =>
  withEngine(driver, `const lib = probe.library; lib.loadLibrary(); ${body}`, ...args);

/** Starts a backup action without waiting for it; its outcome lands on window.__backupOutcome. */
async function startAction(driver, action) {
  await library(
    driver,
    `window.__backupOutcome = null;
     lib[args[0]]().then((outcome) => { window.__backupOutcome = outcome; });
     return true;`,
    action,
  );
}

const outcome = (driver) =>
  until('the backup outcome', () => driver.executeScript('return window.__backupOutcome'));

const storedLibrary = async (driver) =>
  JSON.parse(await driver.executeScript('return localStorage.getItem(arguments[0])', STORAGE_KEY));

test('the library travels through a backup file picked in the desktop file choosers', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-backup-'));
  const backup = join(folder, 'cadangan.json');
  let exported;
  try {
    const source = await launchApp();
    try {
      const { driver } = source;
      await library(
        driver,
        `lib.recordWatch('ksatria-bulan-perak', 'Ksatria Bulan Perak', null,
           'ksatria-bulan-perak-episode-12-sub-indo', 'Ksatria Bulan Perak Episode 12');
         lib.recordWatch('kimi-no-na-wa', 'Kimi no Na wa — 君の名は', 'https://example.org/p.jpg',
           'kimi-no-na-wa-movie', 'Movie');
         lib.toggleFavorite('ksatria-bulan-perak', 'Ksatria Bulan Perak', null, 12, null);
         lib.saveProgress('ksatria-bulan-perak-episode-12-sub-indo', 312.5, 1440);
         lib.recordReading('pedang-senja', 'Pedang Senja', null, 'pedang-senja-chapter-3', 'Chapter 3');
         lib.toggleMangaFavorite('pedang-senja', 'Pedang Senja', null, 3, null);
         lib.recordWatch('tamu-sebentar', 'Tamu Sebentar', null, 'tamu-sebentar-episode-1',
           'Tamu Sebentar Episode 1');
         return true;`,
      );

      await t.test('export writes the library to the path typed in the save dialog', async () => {
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        await screenshot(chooser, join(ARTIFACTS, 'backup-save-dialog.png'));
        keys(chooser, ['key', 'ctrl+a'], ['type', backup]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), { kind: 'exported', path: backup });

        const bytes = readFileSync(backup);
        assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'no byte-order mark');
        exported = bytes.toString('utf8');
        assert.equal(exported, await library(driver, 'return lib.exportLibraryText();'));
        assert.deepEqual(JSON.parse(exported), await storedLibrary(driver));
      });

      await t.test('exporting over that file asks first, then replaces it whole', async () => {
        const longer = exported;
        await library(driver, `lib.removeHistory('tamu-sebentar'); return true;`);
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+a'], ['type', backup]);
        await pressUntil(
          chooser,
          'Return',
          'the replace question',
          () => questionsOver(chooser)[0],
        );
        assert.equal(await driver.executeScript('return window.__backupOutcome'), null);
        // The question's default answer replaces the file.
        const [question] = questionsOver(chooser);
        await pressUntil(question, 'Return', 'the file chooser to close', closed(chooser));
        assert.deepEqual(await outcome(driver), { kind: 'exported', path: backup });

        exported = readFileSync(backup, 'utf8');
        assert.ok(exported.length < longer.length, 'the second library is the shorter one');
        assert.equal(exported, await library(driver, 'return lib.exportLibraryText();'));
      });

      await t.test('escape in the save dialog cancels and writes nothing', async () => {
        const elsewhere = join(folder, 'batal.json');
        await startAction(driver, 'exportBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+a'], ['type', elsewhere]);
        await pressUntilClosed(chooser, 'Escape');
        assert.deepEqual(await outcome(driver), { kind: 'cancelled' });
        assert.equal(existsSync(elsewhere), false);
      });
    } finally {
      await source.quit();
    }

    assert.ok(exported, 'the export step wrote the file the import reads');
    const file = JSON.parse(exported);
    const target = await launchApp();
    try {
      const { driver } = target;
      await library(
        driver,
        `lib.recordWatch('pesulap-kota', 'Pesulap Kota', null, 'pesulap-kota-episode-1-sub-indo',
           'Pesulap Kota Episode 1');
         return true;`,
      );
      const before = await storedLibrary(driver);

      await t.test('escape in the open dialog cancels and changes nothing', async () => {
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        await pressUntilClosed(chooser, 'Escape');
        assert.deepEqual(await outcome(driver), { kind: 'cancelled' });
        assert.deepEqual(await storedLibrary(driver), before);
      });

      await t.test('a picture carrying the .json extension is refused', async () => {
        const picture = join(folder, 'gambar.json');
        copyFileSync(join(ARTIFACTS, 'backup-save-dialog.png'), picture);
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+l'], ['type', picture]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), { kind: 'invalid' });
        assert.deepEqual(await storedLibrary(driver), before);
      });

      await t.test('import merges the file picked in the open dialog', async () => {
        await startAction(driver, 'importBackup');
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+l'], ['type', backup]);
        await pressUntilClosed(chooser, 'Return');
        assert.deepEqual(await outcome(driver), {
          kind: 'imported',
          history: file.history.length,
          favorites: file.favorites.length,
        });

        const merged = await storedLibrary(driver);
        const ids = (rows, key) => rows.map((row) => row[key]).sort();
        assert.deepEqual(
          ids(merged.history, 'animeId'),
          ids([...before.history, ...file.history], 'animeId'),
        );
        assert.deepEqual(merged.favorites, file.favorites);
        assert.deepEqual(merged.reading, file.reading);
        assert.deepEqual(merged.mangaFavorites, file.mangaFavorites);
        assert.deepEqual(merged.progress, file.progress);
        assert.deepEqual(
          [...merged.watchedEpisodeIds].sort(),
          [...before.watchedEpisodeIds, ...file.watchedEpisodeIds].sort(),
        );
        assert.deepEqual(merged.readChapterIds, file.readChapterIds);
        const shown = await library(
          driver,
          'return lib.currentLibrary().history.map((row) => row.animeTitle);',
        );
        assert.ok(shown.includes('Kimi no Na wa — 君の名は'), JSON.stringify(shown));
      });
    } finally {
      await target.quit();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
