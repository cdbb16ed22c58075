// The reader's layouts in the real window over the fixture manga site: one page at a time right
// to left, resumed after a restart in that layout, two-page spreads with the cover alone, a
// double-width page alone and the pairing shifted, one page in a narrow window, the chapter's end
// and the next chapter loaded ahead, and back to the strip on the page being read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { launchApp } from '../support/app.mjs';
import { click, findByText, resizeTo, screenshot, sendKeys, until } from '../support/page.mjs';
import { pointSourcesAtFixtures, receivedRequests, resetFixtures } from '../support/fixtures.mjs';
import { pageBoxes } from '../support/reader.mjs';
import { storedLibrary } from '../support/library.mjs';

const path = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

const counter = (driver) =>
  driver.executeScript("return document.querySelector('.reader-counter')?.textContent ?? null");

/** The pages shown, left to right on the screen, once their pictures have arrived. */
const shownPages = (driver) =>
  driver.executeScript(`
    const images = [...document.querySelectorAll('.reader-spread img')];
    if (!images.every((img) => img.complete && img.naturalWidth > 0)) return null;
    return images
      .map((img) => [img.alt, img.getBoundingClientRect().left])
      .sort((a, b) => a[1] - b[1])
      .map(([alt]) => alt);`);

async function untilShown(driver, pages, count) {
  let seen;
  await until(`pages ${pages.join(', ')} shown`, async () => {
    seen = [await shownPages(driver), await counter(driver)];
    return JSON.stringify(seen) === JSON.stringify([pages, count]);
  }).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
}

async function choose(driver, name) {
  const open = await driver.executeScript(
    "return document.querySelector('.reader-layout > button').getAttribute('aria-expanded')",
  );
  if (open !== 'true') await click(driver, '.reader-layout > button', 'Tampilan baca');
  await click(driver, '.reader-layout-panel button', name);
  const chip = await findByText(driver, '.reader-layout-panel button', name);
  await until(`${name} chosen`, async () => (await chip.getAttribute('aria-pressed')) === 'true');
}

const closePanel = (driver) => sendKeys(driver, Key.ESCAPE);

const readingRow = async (driver) =>
  (await storedLibrary(driver)).reading.find((row) => row.mangaId === 'kota-awan') ?? null;

/** Clicks the reading view at a fraction of its width, halfway down. */
async function clickStage(driver, fraction) {
  const stage = await driver.findElement({ css: '.reader-stage' });
  const { width } = await stage.getRect();
  await driver
    .actions({ async: true })
    .move({ origin: stage, x: Math.round(width * (fraction - 0.5)), y: 0 })
    .click()
    .perform();
}

test('reading in the paged layouts', async (t) => {
  await resetFixtures();
  let app = await launchApp();
  try {
    let { driver } = app;
    await pointSourcesAtFixtures(driver);
    await resizeTo(driver, 1100, 700);

    await t.test('one page at a time, right to left: ← and a left click turn forward', async () => {
      await click(driver, '.side-rail a', 'Komik');
      await click(driver, '.paged-grid .anime-card-title', 'Kota Awan');
      await click(driver, '.detail-buttons a', 'Mulai baca');
      await until('the strip', async () => (await pageBoxes(driver))[0]?.loaded);
      await choose(driver, 'Per halaman');
      const rtl = await findByText(driver, '.reader-layout-panel button', 'Kanan ke kiri');
      assert.equal(await rtl.getAttribute('aria-pressed'), 'true');
      await screenshot(driver, 'reader-layout-panel-wide.png');
      await closePanel(driver);
      await untilShown(driver, ['Halaman 1'], '1 / 12');
      await screenshot(driver, 'reader-paged-wide.png');

      await sendKeys(driver, Key.ARROW_LEFT);
      await untilShown(driver, ['Halaman 2'], '2 / 12');
      await sendKeys(driver, Key.ARROW_LEFT);
      await sendKeys(driver, Key.ARROW_LEFT);
      await untilShown(driver, ['Halaman 4'], '4 / 12');
      await sendKeys(driver, Key.ARROW_RIGHT);
      await untilShown(driver, ['Halaman 3'], '3 / 12');
      await clickStage(driver, 0.2);
      await untilShown(driver, ['Halaman 4'], '4 / 12');
      await until('page 4 saved', async () => (await readingRow(driver))?.page === 3);
      const layout = (await storedLibrary(driver)).readerLayouts['kota-awan'];
      assert.deepEqual([layout.mode, layout.direction], ['paged', 'rtl']);
    });

    await t.test('after a restart the chapter opens on the same page, one at a time', async () => {
      await app.quit({ keepFolders: true });
      app = await launchApp({ dataHome: app.folders.dataHome, cacheHome: app.folders.cacheHome });
      driver = app.driver;
      await resizeTo(driver, 1100, 700);
      await click(driver, '.side-rail a', 'Komik');
      await click(driver, '.continue-reading a', 'Lanjut');
      await until('the reader', async () => (await path(driver)) === '/read/kota-awan-chapter-39');
      await untilShown(driver, ['Halaman 4'], '4 / 12');
    });

    await t.test(
      'two pages: the cover alone, pairs right to left, the wide page alone',
      async () => {
        await choose(driver, 'Dua halaman');
        await closePanel(driver);
        // Page 4 opens its pair, read right to left: page 4 on the right.
        await untilShown(driver, ['Halaman 5', 'Halaman 4'], '4 / 12');
        await sendKeys(driver, Key.HOME);
        await untilShown(driver, ['Halaman 1'], '1 / 12');
        await screenshot(driver, 'reader-spread-cover-wide.png');
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 3', 'Halaman 2'], '2 / 12');
        await screenshot(driver, 'reader-spread-pair-wide.png');
        await sendKeys(driver, Key.ARROW_LEFT);
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 7', 'Halaman 6'], '6 / 12');
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 8'], '8 / 12');
        await screenshot(driver, 'reader-spread-wide-page-wide.png');
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 10', 'Halaman 9'], '9 / 12');
      },
    );

    await t.test(
      '"Geser satu halaman" pairs the cover; the page before the wide one stands alone',
      async () => {
        await choose(driver, 'Geser satu halaman');
        await closePanel(driver);
        await sendKeys(driver, Key.HOME);
        await untilShown(driver, ['Halaman 2', 'Halaman 1'], '1 / 12');
        await screenshot(driver, 'reader-spread-shifted-wide.png');
        await sendKeys(driver, Key.ARROW_LEFT);
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 6', 'Halaman 5'], '5 / 12');
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 7'], '7 / 12');
      },
    );

    await t.test('a window taller than wide shows one page', async () => {
      await resizeTo(driver, 400, 700);
      await untilShown(driver, ['Halaman 7'], '7 / 12');
      await sendKeys(driver, Key.ARROW_LEFT);
      await untilShown(driver, ['Halaman 8'], '8 / 12');
      await screenshot(driver, 'reader-spread-narrow.png');
      await resizeTo(driver, 1100, 700);
      await untilShown(driver, ['Halaman 8'], '8 / 12');
    });

    await t.test('near the end the next chapter loads ahead; past the end it opens', async () => {
      await sendKeys(driver, Key.END);
      await untilShown(driver, ['Halaman 12', 'Halaman 11'], '11 / 12');
      let requested;
      await until('the next chapter loaded ahead', async () => {
        requested = (await receivedRequests()).map((request) => request.path);
        return (
          requested.includes('/kota-awan-chapter-40/') &&
          requested.includes('/uploads/halaman/kota-awan-chapter-40/01.jpg') &&
          requested.includes('/uploads/halaman/kota-awan-chapter-40/02.jpg')
        );
      }).catch((error) => {
        throw new Error(`${error.message}: ${JSON.stringify(requested)}`);
      });
      assert.equal(await path(driver), '/read/kota-awan-chapter-39');
      await until('page 0 saved', async () => (await readingRow(driver))?.page === 0);

      await sendKeys(driver, Key.ARROW_LEFT);
      await findByText(driver, '.reader-end h2', 'Chapter selesai');
      await findByText(driver, '.reader-end a', 'Lanjut ke Chapter 40');
      await screenshot(driver, 'reader-chapter-end-wide.png');
      await sendKeys(driver, Key.ARROW_LEFT);
      await until(
        'the next chapter',
        async () => (await path(driver)) === '/read/kota-awan-chapter-40',
      );
      await untilShown(driver, ['Halaman 2', 'Halaman 1'], '1 / 10');
    });

    await t.test('one page fitted to the width', async () => {
      await choose(driver, 'Per halaman');
      await choose(driver, 'Lebar');
      await closePanel(driver);
      await untilShown(driver, ['Halaman 1'], '1 / 10');
      for (let press = 0; press < 3; press++) await sendKeys(driver, Key.ARROW_LEFT);
      await untilShown(driver, ['Halaman 4'], '4 / 10');
      await screenshot(driver, 'reader-paged-fit-width-wide.png');
    });

    await t.test(
      'a double click zooms to 2×, a drag pans, Ctrl+wheel zooms, a turn resets',
      async () => {
        const transform = () =>
          driver.executeScript("return document.querySelector('.reader-spread').style.transform");
        const stage = await driver.findElement({ css: '.reader-stage' });
        await driver.actions({ async: true }).doubleClick(stage).perform();
        await until('2×', async () => (await transform()).includes('scale(2)'));
        const zoomed = await transform();
        await driver
          .actions({ async: true })
          .move({ origin: stage })
          .press()
          .move({ origin: stage, x: 120, y: 90 })
          .release()
          .perform();
        await until('panned', async () => (await transform()) !== zoomed);
        await screenshot(driver, 'reader-paged-zoomed-wide.png');
        assert.equal(
          await counter(driver),
          '4 / 10',
          'the clicks of a zoom and a drag turn nothing',
        );
        await driver.actions({ async: true }).doubleClick(stage).perform();
        await until('back to 1×', async () => (await transform()) === '');
        // The driver's wheel action arrives without its Ctrl modifier in this web view, so the
        // wheel is turned by an event of the page, as the window would send it.
        await driver.executeScript(
          `const stage = document.querySelector('.reader-stage');
           const box = stage.getBoundingClientRect();
           stage.dispatchEvent(new WheelEvent('wheel', { deltaY: -300, ctrlKey: true, bubbles: true,
             cancelable: true, clientX: box.left + box.width / 2, clientY: box.top + 100 }));`,
        );
        await until('zoomed by the wheel', async () => (await transform()).includes('scale('));
        await sendKeys(driver, Key.ARROW_LEFT);
        await untilShown(driver, ['Halaman 5'], '5 / 10');
        assert.equal(await transform(), '');
      },
    );

    await t.test('back to the strip on the page being read', async () => {
      await choose(driver, 'Gulir');
      await closePanel(driver);
      let seen;
      await until('page 5 at the top of the strip', async () => {
        seen = await pageBoxes(driver);
        return seen.length === 10 && Math.abs(seen[4].top) <= 1;
      }).catch((error) => {
        throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
      });
      await screenshot(driver, 'reader-strip-kept-wide.png');
    });

    await t.test('far from the view the strip lets pictures go and keeps their place', async () => {
      const height = (box) => box.bottom - box.top;
      await sendKeys(driver, Key.HOME);
      await until('the first pages loaded', async () => {
        const boxes = await pageBoxes(driver);
        return boxes[0].loaded && boxes[1].loaded && boxes[0].top > 0;
      });
      const first = height((await pageBoxes(driver))[0]);
      await sendKeys(driver, Key.END);
      await until('the first page let go, its box as tall', async () => {
        const [box] = await pageBoxes(driver);
        return !box.loaded && Math.abs(height(box) - first) <= 1;
      });
      await sendKeys(driver, Key.HOME);
      await until('the first page shown again', async () => {
        const [box] = await pageBoxes(driver);
        return box.loaded && box.top > 0 && Math.abs(height(box) - first) <= 1;
      });
    });
  } finally {
    await app.quit();
  }
});
