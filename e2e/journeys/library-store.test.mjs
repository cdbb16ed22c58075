// A library far past what local storage took, in the real window: 20,000 history rows and
// 100,000 watched marks made through the page's own library code, a restart of the application,
// then everything is there, the history screen opens on it, and the progress saves during
// playback leave the video playing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { pointSourcesAtFixtures } from '../support/fixtures.mjs';
import { storedLibrary } from '../support/library.mjs';
import { click, findByText, screenshots, until as eventually } from '../support/page.mjs';
import { withEngine } from '../support/probe.mjs';

const ROWS = 20_000;
const MARKS = 100_000;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';
const PLAYBACK_WAIT = 60_000;

/** A digest of the stored library's JSON text, computed in the page. */
const DIGEST = `
  const text = JSON.stringify(library);
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 16777619);
  return { chars: text.length, hash: hash >>> 0, history: library.history.length,
           marks: library.watchedEpisodeIds.length, first: library.history[0].animeId };`;

/**
 * Makes the library through the library code in the page: the rows one watch at a time, each
 * run of 500 written before the next, then the rest of the marks in runs of 5,000; the series'
 * newest episode watched last. Answers the digest of what it made.
 */
async function makeLibrary(driver) {
  return withEngine(
    driver,
    `const lib = probe.library;
     await lib.loadLibrary();
     const [rows, marks, series, episode] = args;
     for (let i = 0; i < rows; i++) {
       lib.recordWatch('judul-' + i + '-sub-indo', 'Judul ' + i, null,
         'judul-' + i + '-episode-1-sub-indo', 'Episode 1');
       if (i % 500 === 499) await lib.libraryWritten();
     }
     for (let start = rows; start < marks; start += 5000) {
       lib.markEpisodesWatched(Array.from({ length: Math.min(5000, marks - start) }, (_, k) =>
         'judul-' + ((start + k) % rows) + '-episode-' + (2 + Math.floor((start + k) / rows)) + '-sub-indo'), true);
       await lib.libraryWritten();
     }
     lib.recordWatch(series, 'Ksatria Bulan Perak', null, episode, 'Episode 12');
     await lib.libraryWritten();
     if (lib.librarySaveError()) return { saveError: lib.librarySaveError() };
     const library = lib.currentLibrary();
     ${DIGEST}`,
    ROWS,
    MARKS - 1,
    SERIES,
    EPISODE_12,
  );
}

async function storedDigest(driver) {
  await storedLibrary(driver);
  return driver.executeScript(
    `const library = window.__sorvaniLibrary.currentLibrary(); ${DIGEST}`,
  );
}

const heading = (driver) =>
  driver.executeScript("return document.querySelector('h1')?.textContent.trim() ?? null");

test('a library of 20,000 rows and 100,000 marks survives a restart and plays on', async (t) => {
  let app = await launchApp();
  try {
    let { driver } = app;
    await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
    await pointSourcesAtFixtures(driver);
    const made = await makeLibrary(driver);
    assert.deepEqual(
      { history: made.history, marks: made.marks, first: made.first },
      { history: ROWS + 1, marks: MARKS, first: SERIES },
    );

    const { dataHome, cacheHome } = app.folders;
    await app.quit({ keepFolders: true });
    app = await launchApp({ dataHome, cacheHome });
    driver = app.driver;
    await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });

    await t.test('after the restart the whole library is there', async () => {
      assert.deepEqual(await storedDigest(driver), made);
    });

    await t.test('the history screen opens with the latest watch first', async () => {
      await click(driver, '.side-rail a', 'Riwayat');
      await eventually('the history', async () => (await heading(driver)) === 'Riwayat');
      await findByText(driver, '.history-row-title', 'Ksatria Bulan Perak');
      const titles = await driver.executeScript(
        "return [...document.querySelectorAll('.history-row-title')].slice(0, 3).map((e) => e.textContent)",
      );
      assert.deepEqual(titles, ['Ksatria Bulan Perak', `Judul ${ROWS - 1}`, `Judul ${ROWS - 2}`]);
      await screenshots(driver, 'library-store-history');
    });

    await t.test('progress saves during playback leave the video playing', async () => {
      await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
      const video = await driver.wait(
        until.elementLocated(By.css('.player-box video')),
        PLAYBACK_WAIT,
      );
      await driver.wait(
        async () => (await video.getAttribute('currentTime')) > 0.5,
        PLAYBACK_WAIT,
        'the episode did not start playing',
      );
      // Watches the player from here on: each write of a position (when, and the video's time
      // then), the video waiting for data, and every animation frame.
      await driver.executeScript(`
        const video = document.querySelector('.player-box video');
        const watch = { saves: [], savedAt: [], waiting: 0, frames: [] };
        window.__playback = watch;
        const add = IDBObjectStore.prototype.add;
        IDBObjectStore.prototype.add = function (...record) {
          if (this.name === 'progress') {
            watch.saves.push(video.currentTime);
            watch.savedAt.push(performance.now());
          }
          return add.apply(this, record);
        };
        video.addEventListener('waiting', () => watch.waiting++);
        const frame = (now) => {
          watch.frames.push(now);
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);`);
      await driver.wait(
        async () => (await driver.executeScript('return window.__playback.saves.length')) >= 2,
        PLAYBACK_WAIT,
        'no two positions were saved while the video played',
      );
      const watched = await driver.executeScript(
        `const video = document.querySelector('.player-box video');
         const { frames, savedAt } = window.__playback;
         // The gap between the frames on either side of each save.
         const gaps = savedAt.map((at) => {
           const after = frames.findIndex((frame) => frame >= at);
           return after > 0 ? frames[after] - frames[after - 1] : null;
         });
         return { ...window.__playback, frames: frames.length, gaps, paused: video.paused,
                  time: video.currentTime };`,
      );
      console.log(`frame gaps across the saves of a position: ${watched.gaps.join(', ')} ms`);
      assert.equal(watched.paused, false);
      assert.equal(watched.waiting, 0, 'the video waited for data');
      assert.ok(watched.saves[1] > watched.saves[0], JSON.stringify(watched));
      assert.ok(watched.time >= watched.saves[1], JSON.stringify(watched));
      const stored = (await storedLibrary(driver)).progress[EPISODE_12];
      assert.ok(stored.position >= watched.saves[1], JSON.stringify(stored));
    });
  } finally {
    await app.quit();
  }
});
