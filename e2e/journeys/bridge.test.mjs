import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from '../support/app.mjs';
import { HOST_CALL } from '../support/hostCall.mjs';
import { fixtures, overrideFixture, resetFixtures } from '../support/fixtures.mjs';
import { withEngine } from '../support/probe.mjs';
import { notAllowed } from '../../bridge/testing/hostTexts.mjs';

const WATCHLIST = (dataHome) => join(dataHome, 'com.velmor.tayora-desktop', 'watchlist.json');

// Tries every way a frame might reach the host to run save_watchlist, and reports how each
// went: "reached" only when the host answered.
const FRAME_CALL = `
  const [kind, done] = [arguments[0], arguments[arguments.length - 1]];
  const script = "<script>(async () => {" +
    "const args = JSON.stringify({json: 'from-frame'});" +
    "const ways = {" +
    "  own: () => window.__sorvaniCall('save_watchlist', args)," +
    "  top: () => parent.__sorvaniCall('save_watchlist', args)," +
    "  handler: () => window.webkit.messageHandlers.sorvani.postMessage(" +
    "    ['sorvani://localhost', 'save_watchlist', args])," +
    "  event: () => parent.document.dispatchEvent(new CustomEvent('sorvani:call'," +
    "    {detail: {id: 1, command: 'save_watchlist', args}}))," +
    "};" +
    "const seen = [];" +
    "for (const [name, way] of Object.entries(ways)) {" +
    "  try {" +
    "    const answer = await Promise.race([way(), new Promise((r) => setTimeout(r, 500))]);" +
    "    seen.push(name + (typeof answer === 'string' ? ' reached ' + answer : ' unanswered'));" +
    "  } catch (error) { seen.push(name + ' failed ' + error.name); }" +
    "}" +
    "parent.postMessage(seen.join('; '), '*');" +
    "})()<" + "/script>";
  const frame = document.createElement('iframe');
  if (kind === 'sandboxed') {
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = script;
  } else {
    frame.src = 'data:text/html,' + encodeURIComponent(script);
  }
  window.addEventListener('message', (event) => done(String(event.data)), { once: true });
  document.body.append(frame);
`;

test('only the embedded top document reaches the host', async (t) => {
  const app = await launchApp();
  try {
    const { driver, folders } = app;
    for (const kind of ['sandboxed', 'data']) {
      await t.test(`a ${kind} frame is refused and nothing runs`, async () => {
        const seen = await driver.executeAsyncScript(FRAME_CALL, kind);
        assert.match(seen, /^own .*; top .*; handler .*; event .*$/);
        assert.doesNotMatch(seen, /reached/);
        assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
      });
    }

    await t.test('the page itself cannot post to the host past the channel', async () => {
      // The host's handler lives in a script world of its own; the page's world has none.
      const seen = await driver.executeScript(
        'return typeof (window.webkit && window.webkit.messageHandlers && ' +
          'window.webkit.messageHandlers.sorvani)',
      );
      assert.equal(seen, 'undefined');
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
