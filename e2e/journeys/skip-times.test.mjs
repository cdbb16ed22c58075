// Skipping an episode's opening: the skip-times service (found through the series' MyAnimeList
// id in the Kitsu catalogue) knows an opening from 60 s to 150 s of episode 12, measured on a
// 180 s episode. The episode's server is made to play the fixture's 180 s video, so the opening
// counts; the button skips it, and with the automatic setting the player jumps by itself and
// "Batal" returns.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import {
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';
import { FIXTURE_ROOT } from '../fixtures/routes.mjs';
import { playerVideo, waitForVideo } from '../support/video.mjs';
import { screenshots, sendKeys as keys } from '../support/page.mjs';

const SCREEN_WAIT = 30000;
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';

const textOf = async (element) => (await element.getAttribute('textContent')).trim();

/** Episode 12's server, answering with the 180 s video instead of the 48 s one. */
async function serveLongVideo() {
  const page = readFileSync(join(FIXTURE_ROOT, 'filedon/embed/kbp12-720.html'), 'utf8');
  await overrideFixture('filedon', '/embed/kbp12-720', {
    contentType: 'text/html; charset=UTF-8',
    body: page.replaceAll('kbp12-720.mp4', 'kbp-long.mp4'),
  });
}

/**
 * Opens episode 12 (by its address unless `open` is given) and moves, with the arrow key, from
 * where it plays to just past 60 s.
 */
async function playIntoOpening(
  driver,
  open = () => driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`),
) {
  await open();
  const playing = await waitForVideo(
    driver,
    (state) => state.duration > 170 && !state.paused && state.time > 0.5,
    'the long video did not play',
  );
  assert.ok(playing.time < 50, `the video started at ${playing.time} s`);
  const steps = Math.ceil((61 - playing.time) / 10);
  for (let i = 0; i < steps; i++) await keys(driver, Key.ARROW_RIGHT);
  return waitForVideo(
    driver,
    (state) => state.time >= 60,
    `${steps} steps of 10 s did not reach the opening`,
  );
}

test('the opening is offered to skip, and skipped by itself once the setting is on', async () => {
  await resetFixtures();
  await serveLongVideo();
  const app = await launchApp();
  try {
    const { driver } = app;
    await pointSourcesAtFixtures(driver);

    const reached = await playIntoOpening(driver);
    const button = await driver.wait(
      until.elementLocated(By.css('.player-box .skip-button')),
      SCREEN_WAIT,
      `no skip button at ${reached.time} s`,
    );
    assert.equal(await textOf(button), 'Lewati intro');
    await keys(driver, Key.SPACE);
    await waitForVideo(driver, (state) => state.paused, 'Space did not pause');
    await screenshots(driver, 'skip-intro');
    await keys(driver, 's');
    const skipped = await waitForVideo(driver, (state) => state.time >= 150, 'S did not skip');
    assert.ok(skipped.time < 152, JSON.stringify(skipped));
    assert.equal((await driver.findElements(By.css('.skip-button'))).length, 0);
    // On towards the end, so that the place kept on leaving leaves less than 30 s: the next
    // visit starts over.
    await keys(driver, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await waitForVideo(driver, (state) => state.time >= 165, 'the arrows did not move on');

    // One request to each service for the episode, however often the screen asked.
    const calls = await receivedRequests();
    const to = (site) => calls.filter((call) => call.site === site);
    assert.deepEqual(
      to('aniskip').map((call) => call.path.split('?')[0]),
      ['/v2/skip-times/52101/12'],
      JSON.stringify(calls),
    );
    assert.equal(to('kitsu').length, 1, JSON.stringify(calls));

    // The setting, switched on in the settings screen, reached through the side rail: leaving
    // keeps the place, 170 s, from which the episode starts over.
    await driver.findElement(By.css('a[href="/settings"]')).click();
    const toggle = await driver.wait(
      until.elementLocated(By.css('.settings-toggle input[role="switch"]')),
      SCREEN_WAIT,
    );
    assert.equal(await toggle.isSelected(), false);
    await driver
      .findElement(By.xpath("//label[normalize-space()='Lewati intro dan ending otomatis']"))
      .click();
    assert.equal(await toggle.isSelected(), true);

    // Back in the episode (which starts over: the saved second leaves less than 30 s), the
    // opening is skipped by itself; "Batal" goes back to where that happened.
    await playIntoOpening(driver, () => driver.navigate().back());
    const notice = await driver.wait(
      until.elementLocated(By.css('.player-box .skip-notice')),
      SCREEN_WAIT,
    );
    assert.equal(await textOf(notice), 'Intro dilewatiBatal');
    const jumped = await playerVideo(driver);
    assert.ok(jumped.time >= 150, JSON.stringify(jumped));
    await notice.findElement(By.xpath(".//button[normalize-space()='Batal']")).click();
    const back = await waitForVideo(driver, (state) => state.time < 100, '"Batal" did not go back');
    // The arrow steps land between 61 s and 71 s; the skip happened there.
    assert.ok(back.time >= 60 && back.time < 75, JSON.stringify(back));
    const offered = await driver.wait(
      until.elementLocated(By.css('.player-box .skip-button')),
      SCREEN_WAIT,
    );
    assert.equal(await textOf(offered), 'Lewati intro');
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
