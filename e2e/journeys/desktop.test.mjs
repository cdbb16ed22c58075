// What a desktop user meets at once, in the real window over the fixture sites: a way back on
// every screen below the navigation, failures that leave a way on, a slow source that is said,
// continue rows of one row at every width, and saved posters that survive a site's move.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { overrideFixture, pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { click, findByText, screenshots, until } from '../support/page.mjs';

const WAIT = 30_000;
const HOUR = 3_600_000;
/** The origins the application shipped with, which the fixture sites have replaced. */
const SHIPPED = { otakudesu: 'https://otakudesu.blog', komiku: 'https://komiku.org' };
const BLUE = `${SHIPPED.otakudesu}/wp-content/uploads/2025/04/poster-biru.png`;

const SERIES = [
  [
    'ksatria-bulan-perak-sub-indo',
    'Ksatria Bulan Perak',
    'ksatria-bulan-perak-episode-11-sub-indo',
  ],
  ['toko-roti-ajaib-sub-indo', 'Toko Roti Ajaib', 'toko-roti-ajaib-episode-4-sub-indo'],
  ['penjaga-menara-angin-sub-indo', 'Penjaga Menara Angin', null],
];

/** Three series watched and one favorite, their posters kept from the shipped origin. */
function library() {
  const now = Date.now();
  return {
    version: 1,
    history: SERIES.map(([animeId, animeTitle, episodeId], index) => ({
      animeId,
      animeTitle,
      posterUrl: BLUE,
      episodeId: episodeId ?? `${animeId}-episode-1`,
      episodeTitle: 'Episode 1',
      watchedAt: now - (index + 1) * HOUR,
    })),
    favorites: [
      {
        animeId: SERIES[0][0],
        title: SERIES[0][1],
        posterUrl: BLUE,
        addedAt: now - HOUR,
        seenEpisodeCount: 12,
        notifiedEpisodeCount: null,
      },
    ],
    watchedEpisodeIds: [],
    progress: {},
    preferredQuality: null,
    reading: [
      {
        mangaId: 'kota-awan',
        title: 'Kota Awan',
        posterUrl: `${SHIPPED.komiku}/uploads/komik/kota-awan.png`,
        chapterId: 'kota-awan-chapter-39',
        chapterTitle: 'Chapter 39',
        readAt: now - HOUR,
        page: 0,
      },
    ],
    readChapterIds: [],
    mangaFavorites: [],
  };
}

const pathOf = async (driver) => {
  const url = new URL(await driver.getCurrentUrl());
  return url.pathname + url.search;
};

async function resizeTo(driver, width) {
  await driver.manage().window().setRect({ width, height: 700 });
  await until(
    `a ${width} px wide page`,
    async () => (await driver.executeScript('return window.innerWidth')) === width,
  );
}

/** The cards of a continue row that show, with the top of each. */
const shownCards = (driver, selector) =>
  driver.executeScript(
    (s) =>
      [...document.querySelectorAll(s)]
        .filter((card) => card.getClientRects().length > 0)
        .map((card) => Math.round(card.getBoundingClientRect().top)),
    selector,
  );

/** The pictures of `selector` that loaded, by their addresses. */
const loadedPictures = (driver, selector) =>
  driver.executeScript(
    (s) =>
      [...document.querySelectorAll(`${s} img`)]
        .filter((img) => img.complete && img.naturalWidth > 0)
        .map((img) => img.getAttribute('src')),
    selector,
  );

/** Waits until the page's enter animation has ended, so a click lands where it aims. */
const still = (driver) =>
  until('the page at rest', () =>
    driver.executeScript(
      "return document.querySelector('.app-content').getAnimations().every((a) => a.playState !== 'running')",
    ),
  );

const backButton = (driver) => driver.findElements(By.css('button[aria-label="Kembali"]'));

test('a desktop window: ways back, failures with a way on, slow sources, rows and posters', async (t) => {
  await resetFixtures();
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);
    await driver.executeScript(
      (value) => localStorage.setItem('tayora:library', value),
      JSON.stringify(library()),
    );
    await driver.navigate().refresh();
    await resizeTo(driver, 1100);

    await t.test('continue rows show one row at every width', async () => {
      for (const [width, count] of [
        [400, 1],
        [1100, 2],
        [1300, 3],
      ]) {
        await resizeTo(driver, width);
        await driver.get(`${EMBEDDED_ORIGIN}/`);
        await findByText(driver, 'h2', 'Lanjutkan menonton');
        const tops = await shownCards(driver, '.continue-card');
        assert.equal(tops.length, count, `${width} px: ${JSON.stringify(tops)}`);
        assert.equal(new Set(tops).size, 1, `${width} px: one row, ${JSON.stringify(tops)}`);
      }
      await resizeTo(driver, 1100);
    });

    await t.test('posters kept from a moved site load from its current origin', async () => {
      for (const [path, selector, count] of [
        ['/', '.continue-card', 2],
        ['/favorites', '.favorites-grid', 1],
        ['/history', '.history-row-poster', 3],
        ['/manga', '.continue-reading', 1],
      ]) {
        await driver.get(`${EMBEDDED_ORIGIN}${path}`);
        await until(
          `${count} posters on ${path}`,
          async () => (await loadedPictures(driver, selector)).length >= count,
          WAIT,
        );
        const shown = await loadedPictures(driver, selector);
        assert.ok(
          shown.every(
            (src) => !src.startsWith(SHIPPED.otakudesu) && !src.startsWith(SHIPPED.komiku),
          ),
          JSON.stringify(shown),
        );
      }
      await screenshots(driver, 'moved-posters');
    });

    await t.test(
      'every screen below the navigation has a way back; the tab pages have none',
      async () => {
        for (const path of ['/', '/manga', '/schedule', '/history', '/favorites', '/settings']) {
          await driver.get(`${EMBEDDED_ORIGIN}${path}`);
          await driver.wait(async () => (await pathOf(driver)) === path, WAIT);
          await until(
            `the screen ${path}`,
            async () => (await driver.findElements(By.css('h1'))).length > 0,
          );
          assert.equal((await backButton(driver)).length, 0, `no way back on ${path}`);
        }
        const steps = [
          ['/', '.continue-card a[href^="/anime/"]', /^\/anime\//],
          [null, `.episode-grid-items a`, /^\/watch\//],
          ['/', `.genre-chips a[href^="/genres/"], ul[aria-label="Genre"] a`, /^\/genres\//],
          [
            '/manga',
            '.continue-reading a[href^="/manga/"], .manga-card a, a[href^="/manga/"]',
            /^\/manga\/./,
          ],
          [null, 'a[href^="/read/"]', /^\/read\//],
        ];
        for (const [start, selector, reached] of steps) {
          if (start) await driver.get(`${EMBEDDED_ORIGIN}${start}`);
          const before = await pathOf(driver);
          const link = await driver.wait(
            async () => (await driver.findElements(By.css(selector)))[0],
            WAIT,
            `no link ${selector} on ${before}`,
          );
          await still(driver);
          await link.click();
          await driver.wait(async () => reached.test(await pathOf(driver)), WAIT, `${selector}`);
          const [back] = await driver.wait(async () => {
            const found = await backButton(driver);
            return found.length > 0 && found;
          }, WAIT);
          assert.equal((await back.getAttribute('innerHTML')).includes('svg'), true);
          const at = await pathOf(driver);
          await still(driver);
          await back.click();
          await driver.wait(async () => (await pathOf(driver)) === before, WAIT, `back from ${at}`);
          await driver.navigate().forward();
          await driver.wait(async () => (await pathOf(driver)) === at, WAIT);
        }
        await driver.get(`${EMBEDDED_ORIGIN}/movie/ksatria-bulan-perak-movie-gerhana`);
        await driver.wait(async () => (await backButton(driver)).length === 1, WAIT, 'the movie');
      },
    );

    await t.test('a failed page of a genre keeps the way to the page before it', async () => {
      await overrideFixture('otakudesu', '/genres/action/page/3/', { fault: '500' });
      await driver.get(`${EMBEDDED_ORIGIN}/genres/action?page=3`);
      await until(
        'the failure',
        async () => (await driver.findElements(By.css('[role="alert"]'))).length > 0,
        WAIT,
      );
      await findByText(driver, 'h1', 'Genre Action');
      await findByText(driver, '.pagination-status', 'Halaman 3');
      await screenshots(driver, 'genre-failed');
      await click(driver, '.pagination button', 'Sebelumnya');
      await driver.wait(async () => (await pathOf(driver)) === '/genres/action?page=2', WAIT);
      await until(
        'page 2',
        async () => (await driver.findElements(By.css('.paged-grid .anime-card-title'))).length > 0,
        WAIT,
      );
      await resetFixtures();
    });

    await t.test('a failed detail stands under its heading with a way back', async () => {
      await overrideFixture('otakudesu', `/anime/${SERIES[0][0]}/`, { fault: '500' });
      await driver.get(`${EMBEDDED_ORIGIN}/history`);
      await findByText(driver, 'h1', 'Riwayat');
      await driver
        .wait(
          async () =>
            (
              await driver.findElements(
                By.css(`a.history-row-title[href="/anime/${SERIES[0][0]}"]`),
              )
            )[0],
          WAIT,
        )
        .then((link) => link.click());
      await until(
        'the failure',
        async () =>
          (await driver.findElements(By.css('.screen-failure [role="alert"]'))).length > 0,
        WAIT,
      );
      await findByText(driver, '.screen-failure h1', 'Anime');
      await screenshots(driver, 'detail-failed');
      await click(driver, '.screen-failure button', 'Kembali');
      await driver.wait(async () => (await pathOf(driver)) === '/history', WAIT);
      await resetFixtures();
    });

    await t.test('a stalled manga listing says it is slow, then names the manga site', async () => {
      await overrideFixture('komikuApi', '/manga/', { fault: 'stall' });
      await driver.get(`${EMBEDDED_ORIGIN}/manga`);
      await findByText(driver, '.slow-notice', 'Masih memuat… Sumber sedang lambat.');
      await screenshots(driver, 'slow-source');
      // Four attempts of 20 s each, with their waits between.
      await until(
        'the failure',
        async () => (await driver.findElements(By.css('.paged-grid [role="alert"]'))).length > 0,
        120_000,
      );
      assert.equal(
        await driver.findElement(By.css('.paged-grid .error-notice-message')).getText(),
        'Sumber komik tidak merespons. Coba lagi nanti.',
      );
      await resetFixtures();
    });
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
