import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { HOST_CALL } from '../support/hostCall.mjs';
import { fixtures, overrideFixture, resetFixtures } from '../support/fixtures.mjs';
import { withEngine } from '../support/probe.mjs';
import { notAllowed } from '../../bridge/testing/hostTexts.mjs';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();

const WATCHLIST = (dataHome) => join(dataHome, 'com.velmor.tayora-desktop', 'watchlist.json');

// The frames a page of the embedded origin can make: same-origin ones (srcdoc, an about:blank
// frame the page writes, one sent to an embedded address) and others (sandboxed, data:).
const MAKE_FRAMES = `
  const done = arguments[arguments.length - 1];
  const make = (name, set) => {
    const frame = document.createElement('iframe');
    frame.name = name;
    set(frame);
    document.body.append(frame);
    return frame;
  };
  make('srcdoc', (frame) => { frame.srcdoc = '<p>srcdoc</p>'; });
  const blank = make('blank', () => {});
  blank.contentDocument.write('<p>blank</p>');
  blank.contentDocument.close();
  make('embedded', (frame) => { frame.src = arguments[0] + '/?frame'; });
  make('sandboxed', (frame) => { frame.sandbox = 'allow-scripts'; frame.srcdoc = '<p>sandboxed</p>'; });
  make('data', (frame) => { frame.src = 'data:text/html,<p>data</p>'; });
  setTimeout(done, 1500);
`;

// Run in a frame: listens on the top document and window for every event the channel has used or
// uses, so that a reply or a call made there would be seen.
const OVERHEAR = `
  window.__seen = [];
  const names = ['sorvani:call', 'sorvani:door', 'sorvani:ready', 'call', 'open', 'message'];
  for (let id = 1; id <= 40; id++) names.push('sorvani:reply:' + id, 'reply:' + id);
  try {
    for (const name of names) {
      for (const target of [parent, parent.document]) {
        target.addEventListener(name, (event) => window.__seen.push(name), true);
      }
    }
    return 'listening';
  } catch (error) {
    return 'refused ' + error.name;
  }
`;

// Run in a frame: every way to call the host's save_watchlist from there; answers how each went,
// "reached" only when something answered.
const FRAME_CALLS = `
  const done = arguments[arguments.length - 1];
  const args = JSON.stringify({ json: 'from-frame' });
  const call = ['save_watchlist', args];
  // A node of the frame's own, handed to the top document as the page's script hands its node.
  const forged = document.createElement('span');
  const ways = {
    own: () => window.__sorvaniCall(...call),
    top: () => parent.__sorvaniCall(...call),
    opener: () => window.top.__sorvaniCall(...call),
    handler: () => window.webkit.messageHandlers.sorvani.postMessage(call),
    topHandler: () => parent.webkit.messageHandlers.sorvani.postMessage(call),
    oldEvent: () => new Promise((settle) => {
      parent.document.addEventListener('sorvani:reply:1', (e) => settle(e.detail), { once: true });
      parent.document.dispatchEvent(
        new parent.CustomEvent('sorvani:call', { detail: { id: 1, command: call[0], args } }));
    }),
    askForTheNode: () => new Promise((settle) => {
      parent.document.addEventListener('sorvani:door', (event) => {
        const door = event.relatedTarget;
        door.addEventListener('reply:7', (e) => settle(e.detail), { once: true });
        door.dispatchEvent(new parent.CustomEvent('call', { detail: [7, ...call] }));
      }, { capture: true, once: true });
      parent.document.dispatchEvent(new parent.CustomEvent('sorvani:ready'));
    }),
    handANode: () => new Promise((settle) => {
      forged.addEventListener('reply:7', (e) => settle(e.detail), { once: true });
      forged.addEventListener('open', () =>
        forged.dispatchEvent(new CustomEvent('call', { detail: [7, ...call] })), { once: true });
      parent.document.dispatchEvent(new parent.MouseEvent('sorvani:door', { relatedTarget: forged }));
    }),
  };
  (async () => {
    const tried = [];
    for (const [name, way] of Object.entries(ways)) {
      try {
        const answer = await Promise.race([way(), new Promise((r) => setTimeout(r, 500))]);
        tried.push(name + (answer === undefined ? ' unanswered' : ' reached ' + answer));
      } catch (error) {
        tried.push(name + ' failed ' + error.name);
      }
    }
    done(tried);
  })();
`;

// Run in a frame: every way to send the interface an event as if the host sent it; answers how
// each went.
const FRAME_FAKES = `
  const fake = JSON.stringify(['open-path', arguments[0]]);
  // The node the page's script handed over, if the top document hands it out again, and one of
  // the frame's own handed to the top document as the page's script hands its node.
  let door = null;
  parent.document.addEventListener('sorvani:door', (event) => { door = event.relatedTarget; },
    { capture: true, once: true });
  parent.document.dispatchEvent(new parent.CustomEvent('sorvani:ready'));
  const forged = document.createElement('span');
  parent.document.dispatchEvent(new parent.MouseEvent('sorvani:door', { relatedTarget: forged }));
  const ways = {
    oldHook: () => parent.__sorvaniDispatch('open-path', arguments[0]),
    eventFunction: () => parent.__sorvaniEvents(() => {}),
    onDocument: () => parent.document.dispatchEvent(new parent.CustomEvent('event', { detail: fake })),
    onWindow: () => parent.dispatchEvent(new parent.CustomEvent('event', { detail: fake })),
    onDoor: () => door.dispatchEvent(new parent.CustomEvent('event', { detail: fake })),
    onForged: () => forged.dispatchEvent(new CustomEvent('event', { detail: fake })),
  };
  return Object.entries(ways).map(([name, way]) => {
    try {
      way();
      return name + ' sent';
    } catch (error) {
      return name + ' failed ' + error.name;
    }
  });
`;

// Run in a frame: listens for the host's events every way a frame could; what it hears lands on
// its window.__heard.
const FRAME_EARS = `
  window.__heard = [];
  const heard = (how) => () => window.__heard.push(how);
  parent.__sorvaniDispatch = heard('oldHook');
  parent.__sorvaniEvents = heard('eventFunction');
  for (const name of ['event', 'sorvani:event', 'open-path', 'message']) {
    for (const [where, target] of [['top', parent], ['topDocument', parent.document], ['own', window]]) {
      target.addEventListener(name, heard(name + ' on ' + where), true);
    }
  }
  parent.document.addEventListener('sorvani:door', (event) =>
    event.relatedTarget.addEventListener('event', heard('door')), { capture: true, once: true });
  parent.document.dispatchEvent(new parent.CustomEvent('sorvani:ready'));
`;

// Calls the host with the raw texts given, as the page may: (command, args).
const RAW_CALL = `
  const [command, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  window.__sorvaniCall(command, args).then(done, (e) => done('failed ' + e));
`;

test('only the embedded top document reaches the host and hears it', async (t) => {
  const app = await launchApp();
  try {
    const { driver, folders } = app;

    await t.test('the page itself cannot post to the host past the channel', async () => {
      // The host's handler lives in a script world of its own; the page's world has none.
      const seen = await driver.executeScript(
        'return typeof (window.webkit && window.webkit.messageHandlers && ' +
          'window.webkit.messageHandlers.sorvani)',
      );
      assert.equal(seen, 'undefined');
      assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
    });

    await t.test('a call is read whole: a NUL or an unpaired surrogate cuts nothing', async () => {
      const notJson = `e${JSON.stringify('invalid args for command save_watchlist: not JSON')}`;
      const cases = [
        [
          'save_watchlist\u0000x',
          '{"json":"A"}',
          `e${JSON.stringify(notAllowed('save_watchlist\u0000x'))}`,
        ],
        [
          'save_watchlist\ud800',
          '{"json":"A"}',
          `e${JSON.stringify(notAllowed('save_watchlist\ufffd'))}`,
        ],
        ['save_watchlist', '{"json":"B"}\u0000{"t":', notJson],
        ['save_watchlist', '{"json":"B"}\udc00', notJson],
        ['save_watchlist', '{"json":"B\ud800"}', notJson],
      ];
      for (const [command, args, expected] of cases) {
        assert.equal(await driver.executeAsyncScript(RAW_CALL, command, args), expected, args);
      }
      assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
    });

    await t.test('arguments past 32 MiB are refused with a clear text', async () => {
      const tooLarge = `e${JSON.stringify(
        'Argumen perintah save_watchlist terlalu besar (paling banyak 32 MiB).',
      )}`;
      // Too many characters, refused before they are sent; then few enough characters whose
      // UTF-8 is too many bytes, refused by the host itself.
      for (const [character, count] of [
        ['a', 32 * 1024 * 1024],
        ['\u00e9', 17 * 1024 * 1024],
      ]) {
        const seen = await driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           const json = arguments[0].repeat(arguments[1]);
           window.__sorvaniCall('save_watchlist', JSON.stringify({ json })).then(done);`,
          character,
          count,
        );
        assert.equal(seen, tooLarge);
      }
      assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
    });

    await t.test('the top document itself is answered', async () => {
      const seen = await driver.executeAsyncScript(HOST_CALL, 'save_watchlist', {
        json: '{"a":1}',
      });
      assert.equal(seen, 'jnull');
      assert.equal(readFileSync(WATCHLIST(folders.dataHome), 'utf8'), '{"a":1}');
    });

    await t.test('the permission table refuses what it does not grant', async () => {
      const watchlist = WATCHLIST(folders.dataHome);
      const cases = [
        [
          'http.fetch',
          { method: 'GET', url: 'http://example.com/', headers: [] },
          /^e"url not allowed on the configured scope: http:\/\/example\.com\//,
        ],
        ['fs.readTextFile', { path: watchlist }, /^e"forbidden path: /],
        ['fs.readTextFile', { path: '/etc/passwd' }, /^e"forbidden path: \/etc\/passwd/],
        [
          'opener.openUrl',
          { url: 'file:///etc/passwd' },
          /^e"url not allowed on the configured scope/,
        ],
        ['dialog.confirm', { message: 'x' }, `e${JSON.stringify(notAllowed('dialog.confirm'))}`],
      ];
      for (const [command, args, expected] of cases) {
        const seen = await driver.executeAsyncScript(HOST_CALL, command, args);
        if (typeof expected === 'string') assert.equal(seen, expected, command);
        else assert.match(seen, expected, command);
      }
      const confirmed = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        Promise.resolve(window.confirm('Hapus?')).then(v => done('answered ' + v), e => done('refused ' + e.message));
      `);
      assert.match(confirmed, /^refused dialog\.confirm not allowed/);
    });

    await t.test('an unknown command fails with a text', async () => {
      const seen = await driver.executeAsyncScript(HOST_CALL, 'no.such', {});
      assert.equal(seen, `e${JSON.stringify(notAllowed('no.such'))}`);
    });

    await t.test('no frame or popup reaches the host, hears a reply or an event', async () => {
      const watchlist = WATCHLIST(folders.dataHome);
      rmSync(watchlist);
      await driver.executeAsyncScript(MAKE_FRAMES, EMBEDDED_ORIGIN);
      const names = ['srcdoc', 'blank', 'embedded', 'sandboxed', 'data'];
      const frame = (name) => driver.findElement(By.css(`iframe[name="${name}"]`));

      // The frame sent to an embedded address never shows it: it keeps its empty first document.
      assert.deepEqual(
        await driver.executeScript(
          `const frame = document.querySelector('iframe[name="embedded"]');
           return [frame.contentWindow.location.href, frame.contentDocument.querySelector('#root') !== null];`,
        ),
        ['about:blank', false],
      );

      const heard = {};
      for (const name of names) {
        await driver.switchTo().frame(await frame(name));
        heard[name] = await driver.executeScript(OVERHEAR);
        await driver.switchTo().defaultContent();
      }
      assert.deepEqual(heard, {
        srcdoc: 'listening',
        blank: 'listening',
        embedded: 'listening',
        sandboxed: 'refused SecurityError',
        data: 'refused SecurityError',
      });
      // Calls of the top document while the frames listen: none of them hears anything.
      for (const event of ['a', 'b']) {
        assert.match(
          await driver.executeAsyncScript(HOST_CALL, 'event.listen', { event }),
          /^j\d+$/,
        );
      }
      for (const name of names.slice(0, 3)) {
        await driver.switchTo().frame(await frame(name));
        assert.deepEqual(await driver.executeScript('return window.__seen'), [], name);
        await driver.switchTo().defaultContent();
      }

      // A notification whose activation, later, has the host send the interface an event.
      x('dunstctl', 'close-all');
      assert.equal(
        await driver.executeAsyncScript(HOST_CALL, 'show_notification', {
          title: 'Episode baru',
          body: 'x',
          path: '/history',
        }),
        'jnull',
      );

      // The page takes the call and event functions off its window as it starts, before it makes
      // any frame; the driver's copies go too, so the frames find the window as it stands for a
      // page.
      await driver.executeScript('delete window.__sorvaniCall; delete window.__sorvaniEvents');
      assert.deepEqual(
        await driver.executeScript(
          'return [typeof window.__sorvaniCall, typeof window.__sorvaniEvents]',
        ),
        ['undefined', 'undefined'],
      );

      for (const name of names) {
        await driver.switchTo().frame(await frame(name));
        const tried = await driver.executeAsyncScript(FRAME_CALLS);
        await driver.switchTo().defaultContent();
        assert.equal(tried.length, 8, name);
        assert.deepEqual(
          tried.filter((way) => / reached /.test(way)),
          [],
          name,
        );
      }

      // No frame sends the interface an event, nor hears the one the host sends.
      const start = await driver.getCurrentUrl();
      for (const name of names.slice(0, 3)) {
        await driver.switchTo().frame(await frame(name));
        const tried = await driver.executeScript(FRAME_FAKES, '/favorites');
        await driver.switchTo().defaultContent();
        assert.deepEqual(
          tried,
          [
            'oldHook failed TypeError',
            'eventFunction failed TypeError',
            'onDocument sent',
            'onWindow sent',
            'onDoor failed TypeError',
            'onForged sent',
          ],
          name,
        );
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await driver.getCurrentUrl(), start);
      for (const name of names.slice(0, 3)) {
        await driver.switchTo().frame(await frame(name));
        await driver.executeScript(FRAME_EARS);
        await driver.switchTo().defaultContent();
      }
      x('dunstctl', 'action', '0');
      await driver.wait(
        async () => (await driver.getCurrentUrl()) === `${EMBEDDED_ORIGIN}/history`,
        5000,
        'the host event opened its path',
      );
      for (const name of names.slice(0, 3)) {
        await driver.switchTo().frame(await frame(name));
        assert.deepEqual(await driver.executeScript('return window.__heard'), [], name);
        await driver.switchTo().defaultContent();
      }

      // A popup of the embedded origin, or an empty one the page could write, is never opened.
      const opened = await driver.executeScript(
        `return [window.open(arguments[0] + '/'), window.open('about:blank'), window.open('')]
           .map((popup) => popup === null);`,
        EMBEDDED_ORIGIN,
      );
      assert.deepEqual(opened, [true, true, true]);
      assert.equal((await driver.getAllWindowHandles()).length, 1);
      assert.equal(existsSync(watchlist), false);
    });
  } finally {
    await app.quit();
  }
});

test('a response with odd header bytes and status text reaches the page as a normal Response', async () => {
  await resetFixtures();
  // Strings of one byte per character: a Latin-1 status text and values in Latin-1, in UTF-8
  // bytes and in no encoding at all.
  const latin1 = (text) => Buffer.from(text, 'utf8').toString('latin1');
  const path = '/odd-headers';
  await overrideFixture('otakudesu', path, {
    contentType: 'text/plain',
    statusText: 'Caf\xe9',
    headers: {
      'x-latin': 'caf\xe9',
      'x-raw': '\xff\x80',
      'content-disposition': latin1('attachment; filename="Tōkyō.mp4"'),
    },
    body: 'isi',
  });
  const app = await launchApp();
  try {
    const seen = await withEngine(
      app.driver,
      `const response = await probe.hostFetch(args[0]);
       const octets = (value) => Uint8Array.from(value, (c) => c.charCodeAt(0));
       return {
         status: response.status,
         statusText: response.statusText,
         latin: response.headers.get('x-latin'),
         raw: [...octets(response.headers.get('x-raw'))],
         disposition: new TextDecoder().decode(octets(response.headers.get('content-disposition'))),
         body: await response.text(),
       };`,
      fixtures().origins.otakudesu + path,
    );
    assert.deepEqual(seen, {
      status: 200,
      statusText: 'Café',
      latin: 'café',
      raw: [0xff, 0x80],
      disposition: 'attachment; filename="Tōkyō.mp4"',
      body: 'isi',
    });
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
