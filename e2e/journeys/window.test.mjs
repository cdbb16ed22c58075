import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { APP_BINARY, launchApp, EMBEDDED_ORIGIN } from '../support/app.mjs';
import { fixtures } from '../support/fixtures.mjs';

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
