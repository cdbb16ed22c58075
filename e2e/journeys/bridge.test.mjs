import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from '../support/app.mjs';
import { fixtures, overrideFixture, resetFixtures } from '../support/fixtures.mjs';
import { withEngine } from '../support/probe.mjs';
import { notAllowed } from '../../bridge/testing/hostTexts.mjs';

const WATCHLIST = (dataHome) => join(dataHome, 'com.velmor.tayora-desktop', 'watchlist.json');

// Runs save_watchlist from a frame of the given kind and reports what the frame saw.
const FRAME_CALL = `
  const [kind, done] = [arguments[0], arguments[arguments.length - 1]];
  const script = "<script>fetch('sorvani-ipc://localhost/save_watchlist', {method: 'POST', " +
    "body: JSON.stringify({json: 'from-frame'})}).then(r => r.text().then(t => " +
    "parent.postMessage('status ' + r.status + ' ' + t, '*')), e => parent.postMessage('failed " +
    "' + e, '*'))<" + "/script>";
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
        assert.doesNotMatch(seen, /status 200/);
        assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
      });
    }

    await t.test('a call without an Origin header is refused', async () => {
      const seen = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        fetch('sorvani-ipc://localhost/save_watchlist', {method: 'POST', mode: 'no-cors',
          body: JSON.stringify({json: 'no-origin'})}).then(r => done('type ' + r.type), e => done('failed ' + e));
      `);
      assert.ok(seen.length > 0);
      assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
    });

    await t.test('the top document itself is answered', async () => {
      const seen = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        fetch('sorvani-ipc://localhost/save_watchlist', {method: 'POST',
          body: JSON.stringify({json: '{"a":1}'})}).then(r => r.text().then(t => done(r.status + ' ' + t)), e => done('failed ' + e));
      `);
      assert.equal(seen, '200 null');
      assert.equal(readFileSync(WATCHLIST(folders.dataHome), 'utf8'), '{"a":1}');
    });

    await t.test('the permission table refuses what it does not grant', async () => {
      const call = `
        const [command, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
        fetch('sorvani-ipc://localhost/' + command, {method: 'POST', body: JSON.stringify(args)})
          .then(r => r.json().then(t => done(r.status + ' ' + t)), e => done('failed ' + e));
      `;
      const watchlist = WATCHLIST(folders.dataHome);
      const cases = [
        [
          'http.fetch',
          { method: 'GET', url: 'http://example.com/', headers: [] },
          /^400 url not allowed on the configured scope: http:\/\/example\.com\//,
        ],
        ['fs.readTextFile', { path: watchlist }, /^400 forbidden path: /],
        ['fs.readTextFile', { path: '/etc/passwd' }, /^400 forbidden path: \/etc\/passwd/],
        [
          'opener.openUrl',
          { url: 'file:///etc/passwd' },
          /^400 url not allowed on the configured scope/,
        ],
        ['dialog.confirm', { message: 'x' }, `400 ${notAllowed('dialog.confirm')}`],
      ];
      for (const [command, args, expected] of cases) {
        const seen = await driver.executeAsyncScript(call, command, args);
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
      const seen = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        fetch('sorvani-ipc://localhost/no.such', {method: 'POST', body: '{}'})
          .then(r => r.json().then(t => done(r.status + ' ' + t)), e => done('failed ' + e));
      `);
      assert.equal(seen, `400 ${notAllowed('no.such')}`);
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
