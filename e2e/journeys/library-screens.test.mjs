// The history and favorites screens in the real window over the fixture sites: a watched episode
// heads the history, a row goes on its own, clearing asks in the page and takes the episode
// grid's marks with it, the komik list opens from the manga home, and the favorites show the
// followed titles, those with new episodes first, after their empty states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import {
  fixtures,
  overrideFixture,
  pointSourcesAtFixtures,
  resetFixtures,
} from '../support/fixtures.mjs';
import { click, findByText, screenshots, until } from '../support/page.mjs';
import { storedLibrary } from '../support/library.mjs';

const WAIT = 20000;
const HOURS = 3_600_000;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';

/** Two anime watched earlier, one with a saved position, and two manga read. */
const LIBRARY = {
  version: 1,
  history: [
    {
      animeId: 'kucing-penjaga-kuil-sub-indo',
      animeTitle: 'Kucing Penjaga Kuil',
      posterUrl: '{{otakudesu}}/wp-content/uploads/2025/04/poster-hijau.png',
      episodeId: 'kucing-penjaga-kuil-episode-2-sub-indo',
      episodeTitle: 'Episode 2',
      watchedAt: Date.now() - 5 * HOURS,
    },
    {
      animeId: 'langit-biru-sekolah-sub-indo',
      animeTitle: 'Langit Biru Sekolah',
      posterUrl: null,
      episodeId: 'langit-biru-sekolah-episode-14-sub-indo',
      episodeTitle: 'Episode 14',
      watchedAt: Date.now() - 100 * HOURS,
    },
  ],
  favorites: [],
  watchedEpisodeIds: [
    'kucing-penjaga-kuil-episode-2-sub-indo',
    'langit-biru-sekolah-episode-14-sub-indo',
    'ksatria-bulan-perak-episode-1-sub-indo',
  ],
  progress: {
    'kucing-penjaga-kuil-episode-2-sub-indo': {
      position: 754,
      duration: 1440,
      updatedAt: Date.now() - 5 * HOURS,
    },
  },
  preferredQuality: null,
  reading: [
    {
      mangaId: 'pedang-senja',
      title: 'Pedang Senja',
      posterUrl: '{{komiku}}/uploads/komik/pedang-senja.png',
      chapterId: 'pedang-senja-chapter-02',
      chapterTitle: 'Chapter 2',
      readAt: Date.now() - 1 * HOURS,
      page: 4,
    },
    {
      mangaId: 'kota-awan',
      title: 'Kota Awan',
      posterUrl: '{{komiku}}/uploads/komik/kota-awan.png',
      chapterId: 'kota-awan-chapter-39',
      chapterTitle: 'Chapter 39',
      readAt: Date.now() - 26 * HOURS,
      page: 0,
    },
  ],
  readChapterIds: ['pedang-senja-chapter-01', 'pedang-senja-chapter-02', 'kota-awan-chapter-39'],
  mangaFavorites: [],
};

const texts = (driver, css) =>
  driver.executeScript(
    'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())',
    css,
  );

const location = async (driver) => {
  const url = new URL(await driver.getCurrentUrl());
  return url.pathname + url.search;
};

const library = (driver) => storedLibrary(driver);

const heading = (driver) =>
  driver.executeScript("return document.querySelector('h1')?.textContent.trim() ?? null");

const rowTitles = (driver) => texts(driver, '.history-row-title');

/** The numbers of the series' episode cells that carry the watched mark. */
const markedCells = (driver) => texts(driver, '.episode-grid-items .episode-cell.is-marked');

/** Opens the page of an anime (`/anime/{id}`) or a manga (`/manga/{id}`) and waits for its list. */
async function openTitle(driver, path, title) {
  await driver.get(`${EMBEDDED_ORIGIN}${path}`);
  await until('the title page', async () => (await heading(driver)) === title, WAIT);
  await until(
    'its episodes or chapters',
    async () => (await texts(driver, '.episode-grid-items a')).length > 0,
  );
}

const openSeries = (driver) => openTitle(driver, `/anime/${SERIES}`, 'Ksatria Bulan Perak');

async function addToFavorites(driver, path, title) {
  await openTitle(driver, path, title);
  await click(driver, 'button', 'Tambah ke Favorit');
  await findByText(driver, 'button[aria-pressed="true"]', 'Favorit');
}

/** The series' page as the site lists it after two more episodes came out. */
function seriesWithTwoMoreEpisodes() {
  const page = readFileSync(`e2e/fixtures/otakudesu/anime/${SERIES}/index.html`, 'utf8');
  const newest = page.split('\n').find((line) => line.includes('ksatria-bulan-perak-episode-12-'));
  const episode = (n) => newest.replaceAll('12', String(n));
  return page.replace(newest, `${episode(14)}\n${episode(13)}\n${newest}`);
}

/** Each favorite card as its title, with its badge when it has one. */
const favoriteCards = (driver) =>
  driver.executeScript(`
    return [...document.querySelectorAll('.favorites-grid li')].map((card) => {
      const title = card.querySelector('.anime-card-title').textContent;
      const badge = card.querySelector('.anime-card-tag')?.textContent;
      return badge ? title + ' ' + badge : title;
    });`);

/** The chip of a kind with its badge number, as "Anime" or "Anime 1". */
const kindChips = (driver) =>
  driver.executeScript(`
    return [...document.querySelectorAll('[aria-label="Jenis"] button')].map((chip) =>
      [chip.firstChild.textContent, chip.querySelector('.kind-tabs-badge')?.textContent]
        .filter(Boolean).join(' '));`);

test('the history and favorites screens', async (t) => {
  await resetFixtures();
  let app = await launchApp();
  let { driver } = app;
  try {
    const { origins } = fixtures();
    await driver.executeScript(
      (text) => localStorage.setItem('tayora:library', text),
      JSON.stringify(LIBRARY)
        .replaceAll('{{otakudesu}}', origins.otakudesu)
        .replaceAll('{{komiku}}', origins.komiku),
    );
    await pointSourcesAtFixtures(driver);
    await driver.manage().window().setRect({ width: 1100, height: 700 });

    await t.test('empty favorites point to the catalogues', async () => {
      await click(driver, '.side-rail a', 'Favorit');
      await until('the favorites', async () => (await heading(driver)) === 'Favorit');
      await findByText(driver, '.empty-state-title', 'Belum ada anime favorit');
      const browse = await findByText(driver, '.empty-state a', 'Jelajahi anime');
      assert.equal(await browse.getAttribute('href'), `${EMBEDDED_ORIGIN}/`);
      await click(driver, '[aria-label="Jenis"] button', 'Komik');
      await findByText(driver, '.empty-state-title', 'Belum ada komik favorit');
      assert.equal(await location(driver), '/favorites?tab=komik');
      await click(driver, '.empty-state a', 'Jelajahi komik');
      await until('the manga home', async () => (await location(driver)) === '/manga');
    });

    await t.test('a watched episode heads the history and continues where it was', async () => {
      await openSeries(driver);
      assert.deepEqual(await markedCells(driver), ['1']);
      await click(driver, '.episode-grid-items a', '12');
      await until(
        'the watch screen',
        async () => (await location(driver)) === `/watch/${EPISODE_12}`,
      );
      await until('the episode in the history', async () => {
        const stored = await library(driver);
        return stored.history[0]?.episodeId === EPISODE_12;
      });

      await click(driver, '.side-rail a', 'Riwayat');
      await until('the history', async () => (await heading(driver)) === 'Riwayat');
      assert.deepEqual(await rowTitles(driver), [
        'Ksatria Bulan Perak',
        'Kucing Penjaga Kuil',
        'Langit Biru Sekolah',
      ]);
      assert.deepEqual(await texts(driver, '.history-row-meta'), [
        'Episode 12 · baru saja',
        'Episode 2 · 5 jam yang lalu',
        'Episode 14 · 4 hari yang lalu',
      ]);
      assert.deepEqual(await texts(driver, '.history-row-clock'), ['12:34 / 24:00']);
      const resume = await findByText(driver, 'a', 'Lanjut Kucing Penjaga Kuil Episode 2');
      assert.equal(
        await resume.getAttribute('href'),
        `${EMBEDDED_ORIGIN}/watch/kucing-penjaga-kuil-episode-2-sub-indo`,
      );
      await screenshots(driver, 'history');
    });

    await t.test('removing one row leaves the others and the watched marks', async () => {
      await click(driver, 'button', 'Hapus Langit Biru Sekolah dari riwayat');
      await until('the row to go', async () => (await rowTitles(driver)).length === 2);
      assert.deepEqual(await rowTitles(driver), ['Ksatria Bulan Perak', 'Kucing Penjaga Kuil']);
      const stored = await library(driver);
      assert.ok(stored.watchedEpisodeIds.includes('langit-biru-sekolah-episode-14-sub-indo'));
    });

    await t.test(
      'clearing asks in the page first; then the episode grid has no marks',
      async () => {
        await click(driver, 'button', 'Hapus semua');
        await findByText(driver, '.history-confirm-question', 'Hapus semua riwayat anime?');
        assert.equal((await rowTitles(driver)).length, 2, 'nothing goes before the answer');
        await click(driver, '.history-confirm button', 'Batal');
        await findByText(driver, 'button', 'Hapus semua');
        assert.equal((await rowTitles(driver)).length, 2);

        await click(driver, 'button', 'Hapus semua');
        await screenshots(driver, 'history-confirm');
        await click(driver, '.history-confirm button', 'Hapus');
        await findByText(driver, '.empty-state-title', 'Belum ada riwayat anime');
        assert.deepEqual(await texts(driver, '.library-header button'), []);
        const stored = await library(driver);
        assert.deepEqual([stored.history, stored.watchedEpisodeIds], [[], []]);
        assert.equal(stored.reading.length, 2, 'the komik list stays');

        await openSeries(driver);
        assert.deepEqual(await markedCells(driver), []);
      },
    );

    await t.test(
      'the komik list opens from the manga home and shows the page reached',
      async () => {
        await click(driver, '.side-rail a', 'Komik');
        await click(driver, '.continue-reading a', 'Riwayat');
        await until(
          'the komik history',
          async () => (await location(driver)) === '/history?tab=komik',
        );
        const pressed = await findByText(driver, '[aria-label="Jenis"] button', 'Komik');
        assert.equal(await pressed.getAttribute('aria-pressed'), 'true');
        await until('its rows', async () => (await rowTitles(driver)).length === 2);
        assert.deepEqual(await rowTitles(driver), ['Pedang Senja', 'Kota Awan']);
        assert.deepEqual(await texts(driver, '.history-row-page'), ['Halaman 5']);
        const resume = await findByText(driver, 'a', 'Lanjut Pedang Senja Chapter 2');
        assert.equal(
          await resume.getAttribute('href'),
          `${EMBEDDED_ORIGIN}/read/pedang-senja-chapter-02`,
        );
        await screenshots(driver, 'history-komik');

        // Back to the anime side replaces the entry: going back leaves the history screen.
        await click(driver, '[aria-label="Jenis"] button', 'Anime');
        await until('the anime tab', async () => (await location(driver)) === '/history');
        await driver.navigate().back();
        await until('the manga home', async () => (await location(driver)) === '/manga');
      },
    );

    await t.test('favorites with new episodes come first, counted on their tab', async () => {
      await addToFavorites(driver, `/anime/${SERIES}`, 'Ksatria Bulan Perak');
      await addToFavorites(driver, '/anime/kucing-penjaga-kuil-sub-indo', 'Kucing Penjaga Kuil');
      await addToFavorites(driver, '/manga/pedang-senja', 'Pedang Senja');

      // The site lists two more episodes of the series; the next start reads its page anew.
      await overrideFixture('otakudesu', `/anime/${SERIES}/`, {
        contentType: 'text/html; charset=utf-8',
        body: seriesWithTwoMoreEpisodes(),
      });
      const { dataHome, cacheHome } = app.folders;
      await app.quit({ keepFolders: true });
      app = await launchApp({ dataHome, cacheHome });
      driver = app.driver;
      await driver.manage().window().setRect({ width: 1100, height: 700 });

      // The entry carries the count of new items beside its name once the poll has read them.
      await driver
        .wait(
          async () => (await driver.findElements(By.css('.side-rail a[href="/favorites"]')))[0],
          WAIT,
        )
        .then((entry) => entry.click());
      await until(
        'the news of the series',
        async () => (await favoriteCards(driver))[0] === 'Ksatria Bulan Perak +2 baru',
        WAIT,
      );
      assert.deepEqual(await favoriteCards(driver), [
        'Ksatria Bulan Perak +2 baru',
        'Kucing Penjaga Kuil',
      ]);
      assert.deepEqual(await kindChips(driver), ['Anime 1', 'Komik']);
      await screenshots(driver, 'favorites');

      await click(driver, '[aria-label="Jenis"] button', 'Komik');
      await until(
        'the manga favorites',
        async () => (await favoriteCards(driver)).join() === 'Pedang Senja',
      );
      const card = await findByText(driver, '.favorites-grid a', 'Pedang Senja');
      assert.equal(await card.getAttribute('href'), `${EMBEDDED_ORIGIN}/manga/pedang-senja`);
      await screenshots(driver, 'favorites-komik');
    });
  } finally {
    await app.quit();
  }
});
