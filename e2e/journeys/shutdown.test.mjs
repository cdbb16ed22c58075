// The application ends cleanly whatever is still under way: closing the window while a transfer
// stalls, or while the update check waits on the release feed, ends the process with status 0
// and no crash or sanitizer report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from '../support/app.mjs';
import {
  fixtures,
  overrideFixture,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';

const FEED = '/velmor/tayora-desktop/releases/latest/download/latest.json';
const FAULT_REPORT =
  /AddressSanitizer|LeakSanitizer|runtime error:|corrupted|double free|Segmentation/;

async function waitForRequest(site, path) {
  for (let i = 0; i < 100; i++) {
    const seen = await receivedRequests();
    if (seen.some((request) => request.site === site && request.path === path)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${site} never received ${path}`);
}

async function closeAndExpectCleanExit(app) {
  await app.driver.close().catch(() => undefined);
  const { code, stderr } = await app.exited();
  assert.equal(code, 0, stderr);
  assert.doesNotMatch(stderr, FAULT_REPORT);
}

test('closing the window while a transfer stalls ends the process with status 0', async () => {
  await resetFixtures();
  const app = await launchApp({ recordExit: true });
  try {
    const path = '/anime/fault-stall/';
    // The head and the first bytes arrive; the next read waits on a body that never ends. The
    // send answers (in base64) the head's JSON text after its length (four bytes), then the first
    // bytes.
    await app.driver.executeScript(
      `const call = (command, args) => window.__sorvaniCall(command, JSON.stringify(args));
       window.__stalled = call('http.fetch', { method: 'GET', url: arguments[0], headers: [] })
         .then((reply) => call('http.send', { rid: JSON.parse(reply.slice(1)) }))
         .then((reply) => {
           const answer = Uint8Array.fromBase64(reply.slice(1));
           const length = new DataView(answer.buffer).getUint32(0);
           const { rid } = JSON.parse(new TextDecoder().decode(answer.slice(4, 4 + length)));
           const read = () => call('http.readBody', { rid }).then(read);
           return read();
         });`,
      fixtures().origins.otakudesu + path,
    );
    await waitForRequest('otakudesu', path);
    await new Promise((r) => setTimeout(r, 300));
    await closeAndExpectCleanExit(app);
  } finally {
    await app.quit();
  }
});

test('closing the window while the update check waits ends the process with status 0', async () => {
  await resetFixtures();
  await overrideFixture('release', FEED, { fault: 'stall' });
  const app = await launchApp({ recordExit: true });
  try {
    await app.driver.executeScript("window.__check = window.__sorvaniCall('updater.check', '{}')");
    await waitForRequest('release', FEED);
    await closeAndExpectCleanExit(app);
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
