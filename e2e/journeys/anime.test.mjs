// The anime browsing screens in the real window over the fixture sites: the home screen with
// its continue row, top ten and browser, searching, the schedule and the genre pages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { launchApp, settle } from '../support/app.mjs';
import {
  fixtures,
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';

const ARTIFACTS = 'build/artifacts/anime';
const WIDE = { width: 1100, height: 700 };
const NARROW = { width: 400, height: 700 };
const HOURS = 3_600_000;

/** One series in the history, watched to 60 seconds before the end of episode 11. */
const LIBRARY = {
  version: 1,
  history: [
    {
      animeId: 'ksatria-bulan-perak-sub-indo',
      animeTitle: 'Ksatria Bulan Perak',
      posterUrl: '{{otakudesu}}/wp-content/uploads/2025/04/poster-biru.png',
      episodeId: 'ksatria-bulan-perak-episode-11-sub-indo',
      episodeTitle: 'Episode 11',
      watchedAt: Date.now() - 3 * HOURS,
    },
  ],
  favorites: [],
  watchedEpisodeIds: ['ksatria-bulan-perak-episode-11-sub-indo'],
  progress: {
    'ksatria-bulan-perak-episode-11-sub-indo': {
      position: 1380,
      duration: 1440,
      updatedAt: Date.now() - 3 * HOURS,
    },
  },
  preferredQuality: null,
  reading: [],
  readChapterIds: [],
  mangaFavorites: [],
};

const textsOf = (driver, selector) =>
  driver.executeScript(
    (s) => [...document.querySelectorAll(s)].map((element) => element.textContent.trim()),
    selector,
  );

const pathOf = async (driver) => {
  const url = new URL(await driver.getCurrentUrl());
  return url.pathname + url.search;
};

function eventually(driver, condition, message, timeout = 15_000) {
  return driver.wait(
    async () => {
      try {
        return await condition();
      } catch {
        return false;
      }
    },
    timeout,
    message,
  );
}

/** Waits until the first element that `selector` matches reads `text`. */
function firstTextIs(driver, selector, text, message) {
  return eventually(driver, async () => (await textsOf(driver, selector))[0] === text, message);
}

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()=${JSON.stringify(text)}]`);

async function resizeTo(driver, { width, height }) {
  await driver.manage().window().setRect({ width, height });
  await eventually(
    driver,
    async () => (await driver.executeScript('return window.innerWidth')) === width,
    `the page did not become ${width} px wide`,
  );
  // Let the tab indicator's spring and the page's animations come to rest.
  await new Promise((resolve) => setTimeout(resolve, 800));
}

/**
 * Types `text` into the search field and presses Enter. The field is made afresh whenever the
 * address's query changes, so a field found just before that is tried again.
 */
function search(driver, text) {
  return eventually(
    driver,
    async () => {
      const field = await driver.findElement(By.css('input[name="q"]'));
      await field.clear();
      await field.sendKeys(text, Key.ENTER);
      return true;
    },
    'the search field did not take the text',
  );
}

/**
 * Saves the screen at both window sizes, scrolled to the top or to `scrollTo` (a selector), with
 * the pointer out of the way; then returns to the wide size.
 */
async function screenshots(driver, name, scrollTo) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await driver.actions().move({ x: 0, y: 0 }).perform();
  for (const [size, label] of [
    [WIDE, 'wide'],
    [NARROW, 'narrow'],
  ]) {
    await resizeTo(driver, size);
    await driver.executeScript((selector) => {
      const main = document.querySelector('main');
      const target = selector && document.querySelector(selector);
      main.scrollTop = target ? target.getBoundingClientRect().top + main.scrollTop - 80 : 0;
    }, scrollTo ?? null);
    await settle(driver);
    writeFileSync(join(ARTIFACTS, `${name}-${label}.png`), await driver.takeScreenshot(), 'base64');
  }
  await resizeTo(driver, WIDE);
}

/** Waits until the top ten shows titles, and answers them in order. */
async function topTen(driver) {
  await eventually(
    driver,
    async () => (await textsOf(driver, '.top-ten .anime-card-title')).length > 0,
    'the top ten did not fill',
  );
  return textsOf(driver, '.top-ten .anime-card-title');
}

test('the anime browsing screens', async (t) => {
  await resetFixtures();
  // The front page fails until the fault is lifted: the first visit meets it.
  await overrideFixture('otakudesu', '/', { fault: '500' });
  const app = await launchApp();
  const { driver } = app;
  try {
    await driver.executeScript(
      (library) => localStorage.setItem('tayora:library', library),
      JSON.stringify(LIBRARY).replaceAll('{{otakudesu}}', fixtures().origins.otakudesu),
    );
    await pointSourcesAtFixtures(driver);
    await resizeTo(driver, WIDE);

    await t.test('a site answering 500 shows the error box; its retry recovers', async () => {
      // Four attempts, 7 seconds of waiting between them, before the error stands.
      await eventually(
        driver,
        async () => (await driver.findElements(By.css('[role="alert"]'))).length > 0,
        'no error box',
        30_000,
      );
      const alert = await driver.findElement(By.css('[role="alert"]'));
      assert.equal(
        await alert.findElement(By.css('.error-notice-message')).getText(),
        'Sumber anime mengembalikan error (500).',
      );
      // The rest of the screen works meanwhile.
      await driver.findElement(byText('h2', 'Lanjutkan menonton'));
      await eventually(
        driver,
        async () => (await textsOf(driver, '.paged-grid .anime-card-title')).length > 0,
        'the browser did not fill',
      );
      await screenshots(driver, 'home-error');

      await resetFixtures();
      await driver.findElement(By.css('[role="alert"] button')).click();
      assert.deepEqual(await topTen(driver), [
        'Peringkat 1: Penjaga Menara Angin',
        'Peringkat 2: Toko Roti Ajaib',
        'Peringkat 3: Ksatria Bulan Perak',
      ]);
      assert.equal((await driver.findElements(By.css('[role="alert"]'))).length, 0);
    });

    await t.test('the home screen fills from the fixtures; a top-ten title opens', async () => {
      assert.deepEqual(await textsOf(driver, '.top-ten .top-ten-score'), ['8.12', '8.10', '7.90']);
      const card = await driver.findElement(By.css('.continue-card'));
      assert.match(await card.getText(), /Episode 11 · sisa 1 menit/);
      assert.match(await card.getText(), /Tonton Ep 12/);
      assert.equal(
        await card.findElement(By.css('.btn-primary')).getAttribute('href'),
        (await driver.executeScript('return location.origin')) +
          '/watch/ksatria-bulan-perak-episode-12-sub-indo',
      );
      // The browser's running list holds a card whose poster address is relative on its page:
      // the engine makes it absolute, so no picture is asked of the application's own origin.
      await driver.findElement(
        By.xpath("//a[contains(@class,'anime-card')][.//*[normalize-space()='Toko Roti Ajaib']]"),
      );
      const pictures = await driver.executeScript(
        "return [...document.querySelectorAll('img')].map((img) => img.getAttribute('src'))",
      );
      assert.ok(
        pictures.every((src) => src.startsWith('https://')),
        JSON.stringify(pictures),
      );
      await screenshots(driver, 'home');
      await screenshots(driver, 'home-browser', '.paged-grid');

      await driver.findElement(By.css('.top-ten a')).click();
      await eventually(
        driver,
        async () => (await pathOf(driver)) === '/anime/penjaga-menara-angin-sub-indo',
        'the top-ten title did not open its detail route',
      );
      await driver.navigate().back();
      assert.equal(await pathOf(driver), '/');
      assert.equal((await topTen(driver)).length, 3);
    });

    await t.test('no page of the home screen was asked for twice', async () => {
      const pages = (await receivedRequests())
        .filter((request) => request.site === 'otakudesu')
        .map((request) => request.path);
      assert.ok(pages.includes('/'), JSON.stringify(pages));
      assert.equal(new Set(pages).size, pages.length, JSON.stringify(pages));
    });

    await t.test(
      'a list pages forward and back, keeping the page shown while the next loads',
      async () => {
        await driver.findElement(byText('button', 'Tamat')).click();
        await firstTextIs(
          driver,
          '.paged-grid .pagination-status',
          'Halaman 1 dari 15',
          'the finished list did not show its first page',
        );
        const firstPage = await textsOf(driver, '.paged-grid .anime-card-title');
        // Records what the grid shows on every change while the next page loads.
        await driver.executeScript(`
        window.__gridStates = [];
        const grid = document.querySelector('.paged-grid');
        const record = () => {
          const items = grid.querySelector('.paged-grid-items');
          window.__gridStates.push({
            busy: items?.getAttribute('aria-busy') ?? null,
            first: items?.querySelector('.anime-card-title')?.textContent ?? null,
            skeleton: grid.querySelector('.poster-skeleton-cover') !== null,
          });
        };
        new MutationObserver(record).observe(grid, {
          subtree: true, childList: true, attributes: true, characterData: true,
        });
      `);
        await driver.findElement(By.xpath("//button[contains(., 'Berikutnya')]")).click();
        await firstTextIs(
          driver,
          '.paged-grid .pagination-status',
          'Halaman 2 dari 15',
          'the second page did not arrive',
        );
        const states = await driver.executeScript('return window.__gridStates');
        assert.ok(
          states.some((state) => state.busy === 'true' && state.first === firstPage[0]),
          `the first page was not kept while the second loaded: ${JSON.stringify(states)}`,
        );
        assert.ok(!states.some((state) => state.skeleton), 'a skeleton replaced the list');
        const secondPage = await textsOf(driver, '.paged-grid .anime-card-title');
        assert.notDeepEqual(secondPage, firstPage);

        await driver.findElement(By.xpath("//button[contains(., 'Sebelumnya')]")).click();
        await eventually(
          driver,
          async () =>
            JSON.stringify(await textsOf(driver, '.paged-grid .anime-card-title')) ===
            JSON.stringify(firstPage),
          'the first page did not come back',
        );
        assert.equal(await pathOf(driver), '/');
      },
    );

    await t.test(
      'a genre page opens from the genre list and pages through the address',
      async () => {
        await driver.executeScript("document.querySelector('main').scrollTop = 0");
        await driver.findElement(By.css('ul[aria-label="Genre"] a[href="/genres/action"]')).click();
        await eventually(
          driver,
          async () => (await pathOf(driver)) === '/genres/action',
          'no genre page',
        );
        await firstTextIs(driver, 'h1', 'Genre Action', 'the genre page has no title');
        await eventually(
          driver,
          async () => (await textsOf(driver, '.anime-card-title')).length === 3,
          'the genre page did not fill',
        );
        await screenshots(driver, 'genre');
        await driver.findElement(By.xpath("//button[contains(., 'Berikutnya')]")).click();
        await eventually(
          driver,
          async () => (await pathOf(driver)) === '/genres/action?page=2',
          'no page 2',
        );
        await eventually(
          driver,
          async () =>
            (await textsOf(driver, '.anime-card-title')).join() ===
            'Bajak Laut Samudra Raya,Robot Sawah',
          'page 2 did not show',
        );
        await driver.navigate().back();
        await eventually(
          driver,
          async () => (await pathOf(driver)) === '/genres/action',
          'back failed',
        );
        await firstTextIs(
          driver,
          '.anime-card-title',
          'Ksatria Bulan Perak',
          'page 1 did not come back',
        );
        await driver.navigate().forward();
        await firstTextIs(
          driver,
          '.pagination-status',
          'Halaman 2 dari 9',
          'forward did not return to page 2',
        );
      },
    );

    await t.test('a search finds a title by its alternate name', async () => {
      await driver.findElement(By.css('.side-rail a[href="/"]')).click();
      await search(driver, 'Knight of the Silver Moon');
      await eventually(
        driver,
        async () => (await pathOf(driver)) === '/?q=Knight+of+the+Silver+Moon',
        'the search did not enter the address',
      );
      await eventually(
        driver,
        async () => (await textsOf(driver, '[role="status"]'))[0]?.endsWith('hasil'),
        'no search results',
      );
      assert.ok(
        (await textsOf(driver, '.search-grid .anime-card-title')).includes('Ksatria Bulan Perak'),
      );
      assert.equal((await driver.findElements(byText('h2', 'Jelajahi'))).length, 0);
      await screenshots(driver, 'search');

      await driver.findElement(By.xpath("//a[contains(., 'Tutup')]")).click();
      await eventually(driver, async () => (await pathOf(driver)) === '/', 'Tutup did not close');
      await driver.wait(until.elementLocated(byText('h2', 'Jelajahi')), 10_000, 'no home blocks');
      await driver.navigate().back();
      await firstTextIs(
        driver,
        'h2',
        'Hasil untuk "Knight of the Silver Moon"',
        'back did not return to the results',
      );
    });

    await t.test('a search without matches shows the empty state', async () => {
      await search(driver, 'xyzzy');
      await firstTextIs(
        driver,
        '[role="status"]',
        'Tidak ada yang cocok. Coba kata kunci lain atau judul dalam bahasa Jepang.',
        'no empty state',
      );
      await screenshots(driver, 'search-empty');
    });

    await t.test('the schedule switches days', async () => {
      await driver.findElement(By.css('.side-rail a[href="/schedule"]')).click();
      await eventually(driver, async () => (await pathOf(driver)) === '/schedule', 'no schedule');
      await eventually(
        driver,
        async () => (await textsOf(driver, '.schedule-day-chip')).length === 6,
        'the day chips did not show',
      );
      const order = ['minggu', 'senin', 'selasa', 'rabu', 'kamis', 'jumat', 'sabtu'];
      const today = new Date().getDay();
      const offset = (day) => {
        const index = order.indexOf(day.toLowerCase());
        return index < 0 ? 99 : (index - today + 7) % 7;
      };
      const expected = ['Senin', 'Selasa', 'Kamis', 'Sabtu', 'Minggu', 'Random'].sort(
        (a, b) => offset(a) - offset(b),
      );
      const chips = await textsOf(driver, '.schedule-day-chip');
      assert.deepEqual(
        chips.map((chip) => chip.replace(/^Hari ini · /, '').replace(/\d+$/, '')),
        expected,
      );
      assert.equal(chips[0].startsWith('Hari ini · '), offset(expected[0]) === 0);

      await driver
        .findElement(
          By.xpath(
            "//button[contains(@class,'schedule-day-chip')][starts-with(normalize-space(), 'Sabtu')]",
          ),
        )
        .click();
      await eventually(
        driver,
        async () => (await textsOf(driver, '.schedule-panel h2'))[0].startsWith('Sabtu, '),
        'Saturday did not show',
      );
      await firstTextIs(
        driver,
        '.schedule-stop-meta',
        'Ep 12 · Skor 7.90 · Action, Fantasy',
        'the stop did not get its detail',
      );
      // The history entry stands at episode 11 while episode 12 is out.
      assert.deepEqual(await textsOf(driver, '.schedule-stop-new'), ['Ep 12 baru']);
      await screenshots(driver, 'schedule');

      await driver
        .findElement(
          By.xpath(
            "//button[contains(@class,'schedule-day-chip')][starts-with(normalize-space(), 'Random')]",
          ),
        )
        .click();
      await firstTextIs(
        driver,
        '.schedule-panel h2',
        'Random',
        'a day outside the week did not show without a date',
      );
      await driver.findElement(byText('button', 'Favorit saja')).click();
      await firstTextIs(
        driver,
        '.empty-state-title',
        'Tidak ada favorit hari ini',
        'the favorites filter did not empty the day',
      );
    });
  } finally {
    await app.quit();
  }
});
