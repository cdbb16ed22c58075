import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { APP_BINARY, launchApp, EMBEDDED_ORIGIN } from '../support/app.mjs';
import { fixtures } from '../support/fixtures.mjs';
import {
  keys,
  pressUntilClosed,
  screenshot,
  until,
  waitForChooser,
} from '../support/fileChooser.mjs';
import { withEngine } from '../support/probe.mjs';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();
const run = promisify(execFile);
const ARTIFACTS = 'build/artifacts';

function windowGeometry(display) {
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Sorvani$'], {
    env: { ...process.env, DISPLAY: display },
  })
    .toString()
    .trim()
    .split('\n')[0];
  const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], {
    env: { ...process.env, DISPLAY: display },
  }).toString();
  return Object.fromEntries(
    shell
      .trim()
      .split('\n')
      .map((line) => line.split('='))
      .map(([key, value]) => [key, Number(value)]),
  );
}

test('the main window opens at 1100 × 700, centred, showing the interface', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    assert.equal(await driver.getTitle(), 'Sorvani');
    const inner = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [1100, 700]);
    const geometry = windowGeometry(process.env.DISPLAY);
    assert.equal(geometry.WIDTH, 1100);
    assert.equal(geometry.HEIGHT, 700);
    assert.equal(geometry.X, (1920 - 1100) / 2);
    assert.equal(geometry.Y, (1080 - 700) / 2);
    const root = await driver.executeScript(
      "return document.documentElement.lang + '|' + document.querySelectorAll('#root').length",
    );
    assert.equal(root, 'id|1');
  } finally {
    await app.quit();
  }
});

test('a reload at a deep route shows the interface again', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await driver.executeScript("history.pushState(null, '', '/manga/one-piece/chapter/12')");
    await driver.navigate().refresh();
    await driver.wait(
      async () => (await driver.executeScript('return document.readyState')) === 'complete',
      5000,
    );
    assert.equal(await driver.getCurrentUrl(), `${EMBEDDED_ORIGIN}/manga/one-piece/chapter/12`);
    // The script runs after the document loads, so the interface may draw a moment later.
    await driver.wait(
      async () =>
        (await driver.executeScript("return document.getElementById('root').childElementCount")) >
        0,
      10000,
      'the interface rendered into #root',
    );
  } finally {
    await app.quit();
  }
});

test('closing the window ends the process', async () => {
  const app = await launchApp();
  const isRunning = () => {
    try {
      execFileSync('pgrep', ['-f', `^${APP_BINARY}`]);
      return true;
    } catch {
      return false;
    }
  };
  assert.ok(isRunning());
  await app.driver.close();
  let running = true;
  for (let i = 0; i < 50 && running; i++) {
    await new Promise((r) => setTimeout(r, 100));
    running = isRunning();
  }
  await app.quit();
  assert.equal(running, false, 'no sorvani process is left');
});

test('the main window never leaves the application, and no page opens a native dialog', async (t) => {
  const app = await launchApp();
  try {
    const { driver } = app;
    const staysOnInterface = async (target) => {
      await driver.executeScript('window.__stayed = true');
      await driver.executeScript('setTimeout(() => { location.href = arguments[0]; }, 0)', target);
      await new Promise((r) => setTimeout(r, 1500));
      await driver.wait(
        async () => (await driver.executeScript('return document.readyState')) === 'complete',
        5000,
      );
      assert.ok((await driver.getCurrentUrl()).startsWith(EMBEDDED_ORIGIN));
      assert.equal(await driver.getTitle(), 'Sorvani');
      return driver.executeScript('return window.__stayed === true');
    };

    await t.test(
      'an outside https page is cancelled and the interface stays as it was',
      async () => {
        assert.equal(await staysOnInterface(`${fixtures().origins.otakudesu}/`), true);
      },
    );

    await t.test(
      'a page that commits without a response is replaced by the interface',
      async () => {
        await staysOnInterface('about:blank');
      },
    );

    await t.test('prompt is refused like alert and confirm', async () => {
      const seen = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        Promise.resolve(window.prompt('Nama?')).then((v) => done('answered ' + v), (e) => done('refused ' + e.message));
      `);
      assert.match(seen, /^refused dialog\.prompt not allowed/);
    });

    await t.test('a frame calling alert, confirm and prompt gets answers at once', async () => {
      const seen = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts allow-modals');
        frame.srcdoc = '<script>alert(1); parent.postMessage([confirm("Lanjut?"), prompt("Nama?")], "*")<' + '/script>';
        window.addEventListener('message', (event) => { frame.remove(); done(event.data); }, { once: true });
        document.body.append(frame);
      `);
      assert.deepEqual(seen, [false, null]);
    });
  } finally {
    await app.quit();
  }
});

/** The mean brightness of a PNG picture, from 0 (black) to 1 (white). */
const brightness = (png) =>
  Number(
    execFileSync('convert', ['png:-', '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:'], {
      input: png,
      encoding: 'utf8',
    }),
  );

/** The id of the application's window once it is mapped, polled without holding up the launch. */
async function mappedWindow() {
  for (const deadline = Date.now() + 20000; Date.now() < deadline;) {
    try {
      const found = await run('xdotool', ['search', '--onlyvisible', '--name', '^Sorvani$']);
      return found.stdout.trim().split('\n')[0];
    } catch {
      // not mapped yet
    }
  }
  throw new Error('the window was never mapped');
}

test('the window is dark from its first frame, before the interface paints', async (t) => {
  const launching = launchApp();
  let app;
  try {
    const id = await mappedWindow();
    const mapped = Date.now();
    const picture = (await run('import', ['-window', id, 'png:-'], { encoding: 'buffer' })).stdout;
    t.diagnostic(`the picture was taken within ${Date.now() - mapped} ms of the window's mapping`);
    app = await launching;
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(join(ARTIFACTS, 'first-frame.png'), picture);
    // The theme's background is about 0.05; the toolkit's light grey and WebKit's white are above
    // 0.9.
    const mean = brightness(picture);
    assert.ok(mean < 0.15, `the first frame's mean brightness is ${mean}`);
  } finally {
    await (app ?? (await launching)).quit();
  }
});

const stateFile = (dataHome) => join(dataHome, 'com.velmor.tayora-desktop', 'window-main.json');

/** The window's place and size, and whether it asked to be maximised, as the X server has them. */
function placed() {
  const { X, Y, WIDTH, HEIGHT } = windowGeometry(process.env.DISPLAY);
  const [id] = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$').split('\n');
  const state = x('xprop', '-id', id, '_NET_WM_STATE');
  return { X, Y, WIDTH, HEIGHT, maximised: /_NET_WM_STATE_MAXIMIZED_HORZ/.test(state) };
}

test('the window opens where it was closed, only on a monitor still there', async (t) => {
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-window-'));
  const folders = { dataHome: join(scratch, 'data'), cacheHome: join(scratch, 'cache') };
  const session = async (steps) => {
    const app = await launchApp(folders);
    try {
      return await steps(app);
    } finally {
      await app.quit();
    }
  };
  try {
    await t.test('moved and resized, it opens there at that size', async () => {
      await session(async () => {
        const [id] = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$').split('\n');
        x('xdotool', 'windowsize', '--sync', id, '900', '600');
        x('xdotool', 'windowmove', '--sync', id, '200', '150');
        assert.deepEqual(placed(), { X: 200, Y: 150, WIDTH: 900, HEIGHT: 600, maximised: false });
      });
      await session(async ({ driver }) => {
        assert.deepEqual(placed(), { X: 200, Y: 150, WIDTH: 900, HEIGHT: 600, maximised: false });
        assert.deepEqual(
          await driver.executeScript('return [window.innerWidth, window.innerHeight]'),
          [900, 600],
        );
      });
    });

    await t.test('maximised, it opens maximised over the place it returns to', async () => {
      await session(async () => {
        // What a window manager does when the user maximises the window.
        const [id] = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$').split('\n');
        x(
          'python3',
          'e2e/support/wm-state.py',
          id,
          '_NET_WM_STATE_MAXIMIZED_VERT',
          '_NET_WM_STATE_MAXIMIZED_HORZ',
        );
        await new Promise((resolve) => setTimeout(resolve, 300));
      });
      await session(async () => {
        assert.deepEqual(placed(), { X: 200, Y: 150, WIDTH: 900, HEIGHT: 600, maximised: true });
      });
    });

    await t.test('a place off every monitor or a file of bad bytes opens centred', async () => {
      const cases = [
        [
          'off every monitor',
          JSON.stringify({ x: 5000, y: 4000, width: 900, height: 600, maximised: false }),
          { X: 510, Y: 240, WIDTH: 900, HEIGHT: 600, maximised: false },
        ],
        [
          'larger than the monitor',
          JSON.stringify({ x: -300, y: 20, width: 4000, height: 3000, maximised: false }),
          { X: 0, Y: 0, WIDTH: 1920, HEIGHT: 1080, maximised: false },
        ],
        [
          'bad bytes',
          Buffer.from([0x7b, 0xff, 0x00, 0x22, 0x78, 0x22, 0x3a, 0xfe]),
          { X: 410, Y: 190, WIDTH: 1100, HEIGHT: 700, maximised: false },
        ],
        [
          'numbers out of range',
          JSON.stringify({ x: 1e30, y: -1, width: 2 ** 32 + 900, height: 600, maximised: true }),
          { X: 410, Y: 190, WIDTH: 1100, HEIGHT: 700, maximised: false },
        ],
      ];
      for (const [what, bytes, expected] of cases) {
        writeFileSync(stateFile(folders.dataHome), bytes);
        await session(async () => assert.deepEqual(placed(), expected, what));
      }
    });
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

/** Runs a backup action of the library to its end in the chooser `drive` works; answers its outcome. */
async function backupThrough(driver, action, drive) {
  await withEngine(
    driver,
    `window.__outcome = null;
     probe.library.loadLibrary();
     probe.library[args[0]]().then((outcome) => { window.__outcome = outcome; });`,
    action,
  );
  await drive(await waitForChooser());
  return until('the backup outcome', () => driver.executeScript('return window.__outcome'));
}

test('the file choosers open in the documents folder, else in the home folder', async (t) => {
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-folders-'));
  const cases = [
    ['a documents folder', 'Dokumen', true],
    ['no documents folder named', null, false],
    ['a documents folder named that is not there', 'Hilang', false],
  ];
  try {
    for (const [index, [what, documents, exists]] of cases.entries()) {
      await t.test(`with ${what}`, async () => {
        const home = join(scratch, String(index), 'home');
        const config = join(scratch, String(index), 'config');
        mkdirSync(home, { recursive: true });
        mkdirSync(config, { recursive: true });
        if (documents) {
          writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="$HOME/${documents}"\n`);
        }
        if (exists) mkdirSync(join(home, documents));
        const expected = exists ? join(home, documents) : home;
        const app = await launchApp({
          env: { ...process.env, HOME: home, XDG_CONFIG_HOME: config },
        });
        try {
          // Return in the save dialog takes the proposed name in the folder it opened in.
          const saved = await backupThrough(app.driver, 'exportBackup', async (chooser) => {
            if (index === 0) {
              // The chooser takes the dark variant of the desktop's theme (the light one is
              // above 0.8).
              const picture = join(ARTIFACTS, 'save-dialog-dark.png');
              await screenshot(chooser, picture);
              const mean = brightness(readFileSync(picture));
              assert.ok(mean < 0.4, `the chooser's mean brightness is ${mean}`);
            }
            await pressUntilClosed(chooser, 'Return');
          });
          assert.equal(saved.kind, 'exported', JSON.stringify(saved));
          assert.equal(dirname(saved.path), expected);
          // A bare name in the open dialog is a file of the folder it opened in.
          const opened = await backupThrough(app.driver, 'importBackup', (chooser) => {
            keys(chooser, ['key', 'ctrl+l'], ['type', basename(saved.path)]);
            return pressUntilClosed(chooser, 'Return');
          });
          assert.equal(opened.kind, 'imported', JSON.stringify(opened));
        } finally {
          await app.quit();
        }
      });
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
