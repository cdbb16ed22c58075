// Every screen in turn in the real window, and home again: the screens left behind keep no event
// listener and no query observer, so the page is back to what it held before the round. The first
// round puts the series in the history, which adds the continue row (its picture's listeners and
// its detail's observer) to the home screen; the counts are taken from there on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from '../support/app.mjs';
import { pointSourcesAtFixtures } from '../support/fixtures.mjs';
import { homeDrawn, sessionCounts, visitEveryScreen } from '../support/screenRound.mjs';

test('a round of every screen leaves no listener and no observer behind', async () => {
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);
    await homeDrawn(driver);
    await visitEveryScreen(driver);
    const first = await sessionCounts(driver);
    assert.ok(first.listeners > 0 && first.observers > 0, JSON.stringify(first));

    for (let round = 2; round <= 3; round++) {
      await visitEveryScreen(driver);
      assert.deepEqual(await sessionCounts(driver), first, `after round ${round}`);
    }
  } finally {
    await app.quit();
  }
});
