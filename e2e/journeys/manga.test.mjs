// The manga screens and the chapter reader in the real window over the fixture sites: the
// catalogue by kind and page, a search by an alternate title, a title and its chapters, and a
// chapter read, resumed after a restart, finished, and read on into the next one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { launchApp } from '../support/app.mjs';
import { click, findByText, resizeTo, screenshot, until } from '../support/page.mjs';
import { overrideFixture, pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { pageBoxes } from '../support/reader.mjs';
import { storedLibrary } from '../support/library.mjs';

const LOCKED_VIEWPORT =
  'width=device-width, initial-scale=1.0, viewport-fit=cover, maximum-scale=1, user-scalable=no';
const ZOOMABLE_VIEWPORT = 'width=device-width, initial-scale=1.0, viewport-fit=cover';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const path = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

const heading = (driver) =>
  driver.executeScript("return document.querySelector('h1')?.textContent.trim() ?? null");

const cardTitles = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.paged-grid .anime-card-title')].map((e) => e.textContent)",
  );

/** The reading row of a manga in the stored library. */
const readingRow = async (driver, mangaId) =>
  (await storedLibrary(driver)).reading.find((row) => row.mangaId === mangaId) ?? null;

/** The page the reader counts as current: the first whose bottom is below the 80 px line. */
const pageAtLine = async (driver) => (await pageBoxes(driver)).findIndex((b) => b.bottom > 80);

const viewport = (driver) =>
  driver.executeScript(
    "return document.querySelector('meta[name=viewport]').getAttribute('content')",
  );

const pressKey = (driver, key) => driver.actions({ async: true }).sendKeys(key).perform();

test('reading manga', async (t) => {
  await resetFixtures();
  let app = await launchApp();
  try {
    let { driver } = app;
    await pointSourcesAtFixtures(driver);
    await resizeTo(driver, 1100, 700);

    await t.test('the catalogue switches kinds and pages forward', async () => {
      await click(driver, '.side-rail a', 'Komik');
      await until('the manga home', async () => (await heading(driver)) === 'Komik');
      assert.equal(await path(driver), '/manga');
      await until('the latest titles', async () =>
        (await cardTitles(driver)).includes('Kota Awan'),
      );
      await screenshot(driver, 'manga-home-wide.png');

      await click(driver, '[aria-label="Daftar komik"] button', 'Manhwa');
      const pressed = await findByText(driver, '[aria-label="Daftar komik"] button', 'Manhwa');
      assert.equal(await pressed.getAttribute('aria-pressed'), 'true');
      await until('the manhwa titles', async () => {
        const titles = await cardTitles(driver);
        return titles.includes('Pedang Senja') && !titles.includes('Kota Awan');
      });
      const firstPage = await cardTitles(driver);

      await click(driver, 'nav[aria-label="Paginasi"] button', 'Berikutnya');
      await findByText(driver, '.pagination-status', 'Halaman 2');
      await until('the second page', async () => {
        const titles = await cardTitles(driver);
        return titles.length > 0 && titles.every((title) => !firstPage.includes(title));
      });
    });

    await t.test('a search by an alternate title finds the title; back returns', async () => {
      const field = await driver.findElement(By.css('#search-input'));
      await field.sendKeys('Twilight Sword', Key.ENTER);
      await findByText(driver, 'h2', 'Hasil untuk "Twilight Sword"');
      await until('a result', async () =>
        driver.executeScript(
          "return [...document.querySelectorAll('.search-results .anime-card-title')].map((e) => e.textContent).includes('Pedang Senja')",
        ),
      );
      assert.equal(new URL(await driver.getCurrentUrl()).search, '?q=Twilight+Sword');
      await screenshot(driver, 'manga-search-wide.png');
      await driver.navigate().back();
      await findByText(driver, 'h2', 'Jelajahi');
      assert.equal(await driver.findElement(By.css('#search-input')).getAttribute('value'), '');
    });

    await t.test('a title shows its reading buttons, favorite switch and chapters', async () => {
      await click(driver, '.paged-grid .anime-card-title', 'Kota Awan');
      await until('the title', async () => (await heading(driver)) === 'Kota Awan');
      await findByText(driver, '.detail-buttons a', 'Mulai baca');
      await findByText(driver, '.detail-buttons a', 'Terbaru: Ch 40');
      await findByText(driver, '.detail-count', '0 dari 2 dibaca');
      await click(driver, '.detail-buttons button', 'Tambah ke Favorit');
      const favorite = await findByText(driver, '.detail-buttons button', 'Favorit');
      assert.equal(await favorite.getAttribute('aria-pressed'), 'true');
      const stored = (await storedLibrary(driver)).mangaFavorites;
      assert.deepEqual(
        stored.map((row) => [row.mangaId, row.seenChapterCount]),
        [['kota-awan', 2]],
      );
      await screenshot(driver, 'manga-detail-wide.png');
    });

    await t.test('a chapter opens at the top and the page read is saved at rest', async () => {
      await click(driver, '.detail-buttons a', 'Mulai baca');
      await until('the reader', async () => (await path(driver)) === '/read/kota-awan-chapter-39');
      await findByText(driver, 'h1', 'Chapter 39');
      assert.equal(await viewport(driver), ZOOMABLE_VIEWPORT);
      await until('the first pages', async () => {
        const boxes = await pageBoxes(driver);
        return boxes.length === 12 && boxes[0].loaded && boxes[1].loaded;
      });
      const boxes = await pageBoxes(driver);
      assert.ok(
        boxes.slice(4).every((box) => !box.loaded),
        'far pages wait until they are near',
      );
      assert.ok(boxes[0].top > 0, 'the chapter starts at the top, under its header');
      assert.equal((await readingRow(driver, 'kota-awan')).chapterId, 'kota-awan-chapter-39');
      await screenshot(driver, 'reader-wide.png');

      for (let presses = 0; (await pageAtLine(driver)) < 6; presses++) {
        assert.ok(presses < 40, 'Page Down reaches page 7');
        await pressKey(driver, Key.PAGE_DOWN);
        await pause(150);
      }
      await pause(1300);
      const index = await pageAtLine(driver);
      const row = await readingRow(driver, 'kota-awan');
      assert.equal(row.page, index);
      assert.ok(index >= 6, `saved page ${index}`);
      // Align page 7 itself for the restart, as a reader settling on it would.
      await driver.executeScript(
        "const area = document.querySelector('main'); const page = document.querySelector('[data-page-index=\"6\"]');" +
          'area.scrollTop += page.getBoundingClientRect().top - area.getBoundingClientRect().top;',
      );
      await until('page 7 saved', async () => (await readingRow(driver, 'kota-awan')).page === 6);
    });

    await t.test('after a restart the chapter opens at page 7', async () => {
      await app.quit({ keepFolders: true });
      app = await launchApp({ dataHome: app.folders.dataHome, cacheHome: app.folders.cacheHome });
      driver = app.driver;
      await resizeTo(driver, 1100, 700);
      await click(driver, '.side-rail a', 'Komik');
      await findByText(driver, 'h2', 'Lanjut baca');
      await findByText(driver, '.continue-reading-meta', 'Chapter 39 · baru saja');
      await click(driver, '.continue-reading a', 'Lanjut');
      await until('the reader', async () => (await path(driver)) === '/read/kota-awan-chapter-39');
      let seen;
      await until(
        'page 7 at the top with the pages above it loaded',
        async () => {
          const boxes = await pageBoxes(driver);
          seen = boxes;
          return boxes[6]?.loaded && boxes[5].loaded && Math.abs(boxes[6].top) <= 1;
        },
        30000,
      ).catch((error) => {
        throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
      });
      await pause(1000);
      const boxes = await pageBoxes(driver);
      assert.ok(Math.abs(boxes[6].top) <= 1, `page 7 stays at the top: ${boxes[6].top}`);
      assert.equal((await readingRow(driver, 'kota-awan')).page, 6);
    });

    await t.test('read to the end: the page saved is 0 and the next chapter opens', async () => {
      await pressKey(driver, Key.END);
      await until('the last page at the top', async () => (await pageAtLine(driver)) === 11);
      await until('page 0 saved', async () => (await readingRow(driver, 'kota-awan')).page === 0);
      await screenshot(driver, 'reader-end-wide.png');

      // The next chapter's second page fails until the fault is lifted.
      await overrideFixture('komiku', '/uploads/halaman/kota-awan-chapter-40/02.jpg', {
        fault: '500',
      });
      await click(driver, '.reader-footer a', 'Lanjut ke Chapter 40');
      await until('the next chapter', async () => (await heading(driver)) === 'Chapter 40');
      assert.equal(await path(driver), '/read/kota-awan-chapter-40');
      const row = await readingRow(driver, 'kota-awan');
      assert.deepEqual([row.chapterId, row.page], ['kota-awan-chapter-40', 0]);
      await findByText(driver, '.reader-footer p', 'Ini chapter terbaru.');
      const dimmed = await driver.executeScript(
        "return [...document.querySelectorAll('.reader-nav-off')].map((e) => e.textContent)",
      );
      assert.deepEqual(dimmed, ['Berikutnya', 'Berikutnya']);

      await findByText(driver, '.reader-page-error p', 'Halaman 2 gagal dimuat.');
      await until('the other pages', async () => (await pageBoxes(driver))[0].loaded);
      while ((await pageBoxes(driver))[1].top > 200) await pressKey(driver, Key.PAGE_DOWN);
      await screenshot(driver, 'reader-error-wide.png');
      await resetFixtures();
      await click(driver, '.reader-page-error button', 'Coba lagi');
      await until('page 2 loaded', async () => (await pageBoxes(driver))[1].loaded);
      assert.equal((await driver.findElements(By.css('.reader-page-error'))).length, 0);
    });

    await t.test('← and → open the neighbouring chapters', async () => {
      await pressKey(driver, Key.ARROW_LEFT);
      await until('the previous chapter', async () => (await heading(driver)) === 'Chapter 39');
      const boxes = await pageBoxes(driver);
      assert.ok(boxes[0].top > 0, 'the chapter left for another opens at the top again');
      await pressKey(driver, Key.ARROW_LEFT);
      await pause(500);
      assert.equal(await heading(driver), 'Chapter 39', 'the oldest chapter has no previous one');
      await pressKey(driver, Key.ARROW_RIGHT);
      await until('the next chapter', async () => (await heading(driver)) === 'Chapter 40');
    });

    await t.test('zoom is locked again after leaving the reader', async () => {
      assert.equal(await viewport(driver), ZOOMABLE_VIEWPORT);
      await click(driver, '.reader-header a', 'Kota Awan');
      await until('the title', async () => (await heading(driver)) === 'Kota Awan');
      await until('the locked viewport', async () => (await viewport(driver)) === LOCKED_VIEWPORT);
      await findByText(driver, '.detail-count', '2 dari 2 dibaca');
      await findByText(driver, '.detail-buttons a', 'Lanjut Ch 40');
      assert.equal((await driver.findElements(By.css('.detail-buttons a'))).length, 1);
    });

    await t.test('the screens at 400 px', async () => {
      await resizeTo(driver, 400, 700);
      await screenshot(driver, 'manga-detail-narrow.png');
      await click(driver, '.detail-buttons a', 'Lanjut Ch 40');
      await until('the reader', async () => (await heading(driver)) === 'Chapter 40');
      await until('the first page', async () => (await pageBoxes(driver))[0]?.loaded);
      await screenshot(driver, 'reader-narrow.png');
      await click(driver, '.tab-bar a', 'Komik');
      await findByText(driver, 'h2', 'Lanjut baca');
      await until('the titles', async () => (await cardTitles(driver)).length > 0);
      await screenshot(driver, 'manga-home-narrow.png');
    });
  } finally {
    await app.quit();
  }
});
