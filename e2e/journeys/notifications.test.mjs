import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { launchApp } from '../support/app.mjs';
import { HOST_CALL } from '../support/hostCall.mjs';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();

// Records the host events the page receives, through the event function that a driven window
// keeps offering for the driver's scripts, beside the interface's own receiver.
const RECORD_EVENTS = `
  window.__events = [];
  window.__sorvaniEvents((event, payload) => window.__events.push([event, payload]));
`;

test('a notification shows on the desktop and its activation opens its path', async (t) => {
  x('dunstctl', 'close-all');
  const app = await launchApp();
  try {
    const { driver } = app;
    // The interface starts listening for its own events once its frame shows.
    await driver.wait(
      async () => (await driver.executeScript('return typeof window.__sorOpenPath')) === 'function',
      10000,
    );
    await driver.executeScript(RECORD_EVENTS);

    await t.test('the notification appears on the notification daemon', async () => {
      const answer = await driver.executeAsyncScript(HOST_CALL, 'show_notification', {
        title: 'Episode baru',
        body: 'One Piece Episode 1100',
        path: '/anime/one-piece',
      });
      assert.equal(answer, 'jnull');
      assert.equal(x('dunstctl', 'count', 'displayed'), '1');
    });

    await t.test('activating it focuses the window and delivers open-path', async () => {
      const root = /Window id: (0x[0-9a-f]+)/.exec(x('xwininfo', '-root'))[1];
      x('xdotool', 'windowfocus', root);
      x('dunstctl', 'action', '0');
      await driver.wait(
        async () => (await driver.executeScript('return window.__events.length')) > 0,
        5000,
      );
      assert.deepEqual(await driver.executeScript('return window.__events'), [
        ['open-path', '/anime/one-piece'],
      ]);
      const focused = Number(x('xdotool', 'getwindowfocus'));
      const ours = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$')
        .split('\n')
        .map(Number);
      assert.ok(ours.includes(focused), `focus is on ${focused}, the window is ${ours}`);
    });

    await t.test('without a path the activation sends no event', async () => {
      await driver.executeScript('window.__events = []');
      assert.equal(
        await driver.executeAsyncScript(HOST_CALL, 'show_notification', {
          title: 'Chapter baru',
          body: 'x',
          path: null,
        }),
        'jnull',
      );
      x('dunstctl', 'action', '0');
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await driver.executeScript('return window.__events'), []);
    });

    await t.test('a call with a mistyped argument fails and shows nothing', async () => {
      x('dunstctl', 'close-all');
      const answer = await driver.executeAsyncScript(HOST_CALL, 'show_notification', {
        title: 3,
        body: 'x',
      });
      assert.match(answer, /^e".*title.*show_notification/);
      assert.equal(x('dunstctl', 'count', 'displayed'), '0');
    });
  } finally {
    await app.quit();
  }
});
