// A long session in the real window: the page's clock runs past every freshness time while a
// video is paused on the watch screen and while a chapter is open in the reader; the sites fail
// one refresh, the window is hidden and shown again, and a pull refreshes the screen. Nothing
// the user has is torn down and nothing is recorded twice. Also: a seek survives leaving the
// episode at once, and going back into the reader keeps its saved page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, Key } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import {
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';
import { click, findByText, until } from '../support/page.mjs';
import { pullToRefresh } from '../support/pull.mjs';
import { pageBoxes } from '../support/reader.mjs';
import { storedLibrary } from '../support/library.mjs';

const WAIT = 60_000;
const HOUR = 60 * 60_000;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE_10 = 'ksatria-bulan-perak-episode-10-sub-indo';
const EPISODE_11 = 'ksatria-bulan-perak-episode-11-sub-indo';
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';
const CHAPTER = 'kota-awan-chapter-39';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * The page's clock: `__advanceClock(ms)` moves Date.now forward, so every result the query
 * cache holds ages by that much at once. Timers keep their own pace.
 */
const CLOCK = `
  const now = Date.now.bind(Date);
  let offset = 0;
  Date.now = () => now() + offset;
  window.__advanceClock = (ms) => { offset += ms; };
`;

const library = (driver) => storedLibrary(driver);

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

const video = (driver) =>
  driver.executeScript(`
    const video = document.querySelector('.player-box video');
    return video && { time: video.currentTime, paused: video.paused, src: video.currentSrc,
                      duration: video.duration, marked: video.dataset.session === 'kept' };
  `);

async function playing(driver, beyond, what, src = /./) {
  let state;
  await until(
    what,
    async () => {
      state = await video(driver);
      return state && src.test(state.src) && !state.paused && state.time > beyond;
    },
    WAIT,
  ).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(state)}`);
  });
  return state;
}

const keys = (driver, ...sequence) =>
  driver
    .actions({ async: true })
    .sendKeys(...sequence)
    .perform();

/** Hides the window and shows it again, as minimising and restoring it does. */
async function hideAndShow(driver) {
  const window = x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$');
  const visibility = () => driver.executeScript('return document.visibilityState');
  x('xdotool', 'windowunmap', '--sync', window);
  await until('the page hidden', async () => (await visibility()) === 'hidden');
  x('xdotool', 'windowmap', '--sync', window);
  await until('the page shown', async () => (await visibility()) === 'visible');
}

/** The requests for `path` the fixture sites received since the last reset. */
const requestsFor = async (path) =>
  (await receivedRequests()).filter((request) => request.path === path).length;

/** Makes every page of `paths` (site, path) fail until the fixtures are reset. */
async function failing(paths) {
  await resetFixtures();
  for (const [site, path] of paths) await overrideFixture(site, path, { fault: '500' });
}

const refreshNotice = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.refresh-notice')].map((e) => e.textContent.trim())",
  );

const alerts = async (driver) => (await driver.findElements(By.css('[role="alert"]'))).length;

const ALIGN_PAGE_SEVEN = `
  const area = document.querySelector('main');
  const page = document.querySelector('[data-page-index="6"]');
  area.scrollTop += page.getBoundingClientRect().top - area.getBoundingClientRect().top;
`;

const readingRow = async (driver) =>
  (await library(driver)).reading.find((row) => row.chapterId === CHAPTER) ?? null;

/** Waits until page 7 of the chapter stands at the top with the pages above it loaded. */
async function pageSevenAtTop(driver, what) {
  let seen;
  await until(
    what,
    async () => {
      seen = await pageBoxes(driver);
      return seen[6]?.loaded && seen[5].loaded && Math.abs(seen[6].top) <= 1;
    },
    WAIT,
  ).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
}

test('a long session keeps the paused video and the open chapter, and records each once', async (t) => {
  await resetFixtures();
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);
    await driver.manage().window().setRect({ width: 1100, height: 700 });

    await t.test('a seek is kept when the episode is left at once', async () => {
      await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_10}`);
      const started = await playing(driver, 1, 'episode 10 playing', /kbp10-/);
      await keys(driver, Key.ARROW_RIGHT);
      const sought = await playing(driver, started.time + 9, 'the seek forward', /kbp10-/);
      assert.ok(sought.duration - sought.time > 31, `room to resume: ${JSON.stringify(sought)}`);
      await click(driver, '.watch-nav a', 'Berikutnya');
      await until('episode 11', async () => (await pathOf(driver)) === `/watch/${EPISODE_11}`);
      await driver.navigate().back();
      const resumed = await playing(driver, 1, 'episode 10 resumed', /kbp10-/);
      assert.ok(
        resumed.time >= sought.time - 0.5,
        `resumed at ${resumed.time}, left at ${sought.time}`,
      );
    });

    await t.test(
      'a paused video stays through a failed refresh, a hidden window and a pull',
      async () => {
        await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
        await driver.executeScript(CLOCK);
        await playing(driver, 1, 'episode 12 playing', /kbp12-/);
        await keys(driver, Key.SPACE);
        await until('the pause', async () => (await video(driver)).paused);
        await driver.executeScript(
          "document.querySelector('.player-box video').dataset.session = 'kept'",
        );
        const before = await library(driver);
        const visit = before.history.find((row) => row.animeId === SERIES);
        const position = (await video(driver)).time;

        await failing([
          ['otakudesu', `/episode/${EPISODE_12}/`],
          ['otakudesu', `/anime/${SERIES}/`],
          ['otakudesu', '/wp-admin/admin-ajax.php'],
        ]);
        await driver.executeScript(`window.__advanceClock(${HOUR + 60_000})`);
        await hideAndShow(driver);
        // The stream's resolution fails at once, the episode page after its three repeats.
        await until(
          'both refreshes failed',
          async () => (await refreshNotice(driver)).length === 2,
          WAIT,
        );
        assert.equal(
          await requestsFor(`/episode/${EPISODE_12}/`),
          4,
          'the stale episode was asked again, with its repeats',
        );
        const kept = await video(driver);
        assert.ok(kept?.marked, 'the same video element is still there');
        assert.ok(kept.paused && Math.abs(kept.time - position) < 0.5, JSON.stringify(kept));
        assert.match(
          await driver.executeScript(
            "return document.querySelector('h1.watch-title')?.textContent",
          ),
          /Episode 12/,
        );
        assert.equal(await alerts(driver), 0);
        assert.match((await refreshNotice(driver))[0], /^Gagal memuat ulang\.\s*Coba lagi$/);

        await resetFixtures();
        await pullToRefresh(driver);
        await until(
          'the notice gone',
          async () => (await refreshNotice(driver)).length === 0,
          WAIT,
        );
        assert.ok((await requestsFor(`/episode/${EPISODE_12}/`)) >= 1, 'the pull asked again');
        assert.ok((await video(driver))?.marked, 'the pull kept the video element');

        const after = await library(driver);
        assert.deepEqual(
          after.history.filter((row) => row.animeId === SERIES),
          [visit],
          'the visit is recorded once',
        );
        await keys(driver, Key.SPACE);
        const resumed = await playing(driver, position, 'playing on from the pause', /kbp12-/);
        assert.ok(resumed.marked);
      },
    );

    await t.test(
      'an open chapter keeps its strip and page through a failed refresh; back into it keeps the page',
      async () => {
        await driver.get(`${EMBEDDED_ORIGIN}/read/${CHAPTER}`);
        await driver.executeScript(CLOCK);
        await findByText(driver, 'h1', 'Chapter 39');
        await until('the first pages', async () => (await pageBoxes(driver))[0]?.loaded, WAIT);
        // The pages above grow as their pictures arrive: align page 7 until it rests there.
        await until(
          'page 7 saved',
          async () => {
            await driver.executeScript(ALIGN_PAGE_SEVEN);
            await pause(1200);
            return (await readingRow(driver))?.page === 6;
          },
          WAIT,
        );
        await pageSevenAtTop(driver, 'page 7 at the top');
        await driver.executeScript(
          "document.querySelector('.reader-strip').dataset.session = 'kept'",
        );
        const { readAt } = await readingRow(driver);

        await failing([
          ['komiku', `/${CHAPTER}/`],
          ['komiku', '/manga/kota-awan/'],
        ]);
        await driver.executeScript(`window.__advanceClock(${HOUR + 60_000})`);
        await hideAndShow(driver);
        await until(
          'the refresh failed',
          async () => (await refreshNotice(driver)).length > 0,
          WAIT,
        );
        assert.equal(
          await driver.executeScript(
            "return document.querySelector('.reader-strip')?.dataset.session",
          ),
          'kept',
        );
        assert.equal(await alerts(driver), 0);

        // Mid-chapter the area is not at its top, where a pull begins: the notice's retry.
        await resetFixtures();
        await click(driver, '.refresh-notice button', 'Coba lagi');
        await until(
          'the notice gone',
          async () => (await refreshNotice(driver)).length === 0,
          WAIT,
        );
        await pageSevenAtTop(driver, 'page 7 still at the top');
        const row = await readingRow(driver);
        assert.equal(row.readAt, readAt, 'the chapter is recorded once');
        assert.equal(row.page, 6);

        await click(driver, '.reader-heading a', 'Kota Awan');
        await until('the manga page', async () => (await pathOf(driver)) === '/manga/kota-awan');
        await findByText(driver, 'h1', 'Kota Awan');
        await driver.navigate().back();
        await until('the reader', async () => (await pathOf(driver)) === `/read/${CHAPTER}`);
        await pageSevenAtTop(driver, 'page 7 at the top after going back');
        await pause(1000);
        const boxes = await pageBoxes(driver);
        assert.ok(Math.abs(boxes[6].top) <= 1, `page 7 stays at the top: ${boxes[6].top}`);
      },
    );
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
