// The settings screen in the real window, driven as a person would: the quality chips, the backup
// through the desktop's file choosers, the update check of the run, the donation link handed to
// the desktop's default browser, a library that storage cannot take, and an unreadable library of
// an earlier start saved as a file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, until as located } from 'selenium-webdriver';
import { launchApp, settle } from '../support/app.mjs';
import {
  keys,
  pressUntilClosed,
  screenshot,
  until,
  waitForChooser,
} from '../support/fileChooser.mjs';
import { pointSourcesAtFixtures } from '../support/fixtures.mjs';
import { storedLibrary } from '../support/library.mjs';

const ARTIFACTS = 'build/artifacts';
const STORAGE_KEY = 'tayora:library';
const REJECTED_KEY = 'tayora:library-rejected';

/** The stored library's JSON text, or the text of a local-storage key. */
const stored = async (driver, key = STORAGE_KEY) =>
  key === STORAGE_KEY
    ? JSON.stringify(await storedLibrary(driver))
    : driver.executeScript('return localStorage.getItem(arguments[0])', key);

/** The text of the first element matching `css`, trimmed, or null. */
const textOf = (driver, css) =>
  driver.executeScript(
    'return document.querySelector(arguments[0])?.textContent.trim() ?? null',
    css,
  );

/** The text of the settings panel headed `title`. */
const panelText = (driver, title) =>
  driver.executeScript(
    `return [...document.querySelectorAll('.settings-panel')]
       .find((panel) => panel.querySelector('h2').textContent === arguments[0])?.textContent`,
    title,
  );

const waitForText = (driver, css, expected) =>
  until(`${css} to read ${expected}`, async () => (await textOf(driver, css)) === expected);

/** Waits for the element at `locator` to appear, and answers it. */
const find = (driver, locator) => driver.wait(located.elementLocated(locator), 10000);

/** Clicks the element at `locator` once it is there, again if a render replaced it meanwhile. */
const press = (driver, locator) =>
  until(`a click on ${locator}`, async () => {
    try {
      await (await find(driver, locator)).click();
      return true;
    } catch (error) {
      if (error.name === 'StaleElementReferenceError') return false;
      throw error;
    }
  });

/** Follows a link of the side rail. */
const openFromRail = (driver, path) => press(driver, By.css(`.side-rail a[href="${path}"]`));

const chip = (label) => By.xpath(`//button[@role="radio"][.=${JSON.stringify(label)}]`);

const panel = (title) => By.xpath(`//section[h2[normalize-space()=${JSON.stringify(title)}]]`);

const buttonIn = (title, label) =>
  By.xpath(
    `//section[h2[normalize-space()=${JSON.stringify(title)}]]//button[normalize-space()=${JSON.stringify(label)}]`,
  );

async function resizeTo(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => (await driver.executeScript('return window.innerWidth')) === width,
    5000,
  );
}

async function saveScreenshot(driver, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await new Promise((resolve) => setTimeout(resolve, 400));
  await settle(driver);
  writeFileSync(join(ARTIFACTS, name), await driver.takeScreenshot(), 'base64');
}

/**
 * A stand-in default browser for https addresses in the given data and config folders: it
 * writes each address it is asked to open to `log`.
 */
function installStandInBrowser({ dataHome, configHome, log }) {
  const applications = join(dataHome, 'applications');
  mkdirSync(applications, { recursive: true });
  mkdirSync(configHome, { recursive: true });
  const script = join(dataHome, 'peramban-uji.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(applications, 'peramban-uji.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Peramban uji',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/https;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(configHome, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=peramban-uji.desktop\n',
  );
}

test('the settings screen, used from the side rail and the narrow window', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-settings-'));
  const dataHome = join(folder, 'data');
  const opened = join(folder, 'dibuka.txt');
  const configHome = join(folder, 'config');
  installStandInBrowser({ dataHome, configHome, log: opened });
  const app = await launchApp({
    dataHome,
    env: { ...process.env, XDG_CONFIG_HOME: configHome },
  });
  try {
    const { driver } = app;
    // The published source list names the fixture sites and the donation address.
    await pointSourcesAtFixtures(driver);
    await resizeTo(driver, 1100, 700);
    await openFromRail(driver, '/settings');
    await waitForText(driver, 'h1', 'Pengaturan');

    await t.test('the start-up check is shown at once: no newer release', async () => {
      await waitForText(driver, '.settings-result', 'Sudah versi terbaru.');
      assert.match(await panelText(driver, 'Pembaruan'), /Versi terpasang: 0.4.0/);
    });

    await t.test('a quality chip is stored in the library and checked', async () => {
      await press(driver, chip('720p'));
      await waitForText(driver, '[role="radio"][aria-checked="true"]', '720p');
      assert.equal(JSON.parse(await stored(driver)).preferredQuality, 720);
      const checked = await driver.findElements(By.css('[role="radio"][aria-checked="true"]'));
      assert.equal(checked.length, 1);
      await saveScreenshot(driver, 'settings-1100x700.png');
    });

    await t.test(
      'the donation button hands the stored address to the default browser',
      async () => {
        const address = await stored(driver, 'tayora:donate-url');
        assert.ok(address, 'the source list stored a donation address');
        await press(driver, buttonIn('Dukung Sorvani', 'Traktir di Saweria'));
        const log = await until('the stand-in browser to be started', () => {
          try {
            return readFileSync(opened, 'utf8');
          } catch {
            return null;
          }
        });
        assert.equal(log, `${address}\n`);
      },
    );

    await t.test('at 400 px the panels stack under the top bar', async () => {
      await resizeTo(driver, 400, 700);
      await driver.executeScript("document.querySelector('main').scrollTo(0, 0)");
      await saveScreenshot(driver, 'settings-400x700.png');
      const widths = await driver.executeScript(
        "return [...document.querySelectorAll('.settings-panel')].map((p) => p.getBoundingClientRect().width)",
      );
      assert.ok(widths.length >= 4, JSON.stringify(widths));
      for (const width of widths) assert.ok(width <= 400 - 32 + 1, JSON.stringify(widths));
      await resizeTo(driver, 1100, 700);
    });
  } finally {
    await app.quit();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('backup from the settings screen through the desktop file choosers', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-settings-backup-'));
  const exported = join(folder, 'cadangan.json');
  const app = await launchApp();
  try {
    const { driver } = app;
    await resizeTo(driver, 1100, 700);
    await openFromRail(driver, '/settings');
    const backupButton = (label) => find(driver, buttonIn('Backup data', label));
    const message = () => textOf(driver, '.settings-panel .settings-message');

    await t.test('export writes the library and says where', async () => {
      await press(driver, chip('480p'));
      await press(driver, buttonIn('Backup data', 'Ekspor backup'));
      const chooser = await waitForChooser();
      assert.equal(await backupButton('Impor backup').isEnabled(), false);
      keys(chooser, ['key', 'ctrl+a'], ['type', exported]);
      await pressUntilClosed(chooser, 'Return');
      await waitForText(driver, '.settings-message.is-success', `Backup tersimpan di ${exported}`);
      assert.deepEqual(
        JSON.parse(readFileSync(exported, 'utf8')),
        JSON.parse(await stored(driver)),
      );
      assert.equal(await backupButton('Impor backup').isEnabled(), true);
    });

    await t.test('a cancelled import clears the message and changes nothing', async () => {
      const before = await stored(driver);
      await press(driver, buttonIn('Backup data', 'Impor backup'));
      const chooser = await waitForChooser();
      assert.equal(await message(), null);
      await pressUntilClosed(chooser, 'Escape');
      await settle(driver);
      assert.equal(await message(), null);
      assert.equal(await stored(driver), before);
    });

    await t.test(
      'a picture carrying the .json extension is refused in the danger colour',
      async () => {
        const picture = join(folder, 'gambar.json');
        writeFileSync(picture, Buffer.from(await driver.takeScreenshot(), 'base64'));
        await press(driver, buttonIn('Backup data', 'Impor backup'));
        const chooser = await waitForChooser();
        keys(chooser, ['key', 'ctrl+l'], ['type', picture]);
        await pressUntilClosed(chooser, 'Return');
        await waitForText(
          driver,
          '.settings-message.is-error[role="alert"]',
          'File ini bukan backup Sorvani yang valid.',
        );
        const colour = await driver.executeScript(
          "return getComputedStyle(document.querySelector('.settings-message.is-error')).color",
        );
        assert.equal(colour, 'rgb(255, 123, 114)');
      },
    );

    await t.test('a backup from elsewhere is merged and the counts follow', async () => {
      const other = join(folder, 'dari-laptop.json');
      const row = (animeId, watchedAt) => ({
        animeId,
        animeTitle: animeId,
        posterUrl: null,
        episodeId: `${animeId}-episode-1`,
        episodeTitle: 'Episode 1',
        watchedAt,
      });
      writeFileSync(
        other,
        JSON.stringify({
          version: 1,
          history: [row('pesulap-kota', 2), row('ksatria-bulan-perak', 1)],
          favorites: [{ animeId: 'pesulap-kota', title: 'Pesulap Kota', addedAt: 3 }],
        }),
      );
      await press(driver, buttonIn('Backup data', 'Impor backup'));
      const chooser = await waitForChooser();
      keys(chooser, ['key', 'ctrl+l'], ['type', other]);
      await pressUntilClosed(chooser, 'Return');
      await waitForText(
        driver,
        '.settings-message.is-success[role="status"]',
        'Backup digabung: 2 riwayat dan 1 favorit dari file.',
      );
      assert.match(
        await panelText(driver, 'Backup data'),
        /Saat ini: 2 anime di riwayat, 1 favorit\./,
      );
      assert.equal(JSON.parse(await stored(driver)).preferredQuality, 480);
    });
  } finally {
    await app.quit();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a library that storage cannot take is announced until a write succeeds', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await resizeTo(driver, 1100, 700);
    await openFromRail(driver, '/settings');
    await waitForText(driver, 'h1', 'Pengaturan');
    // Fill the page's IndexedDB quota (about 1 GiB) to the brim with a database of its own, so
    // that the library's next write is refused.
    await driver.manage().setTimeouts({ script: 5 * 60 * 1000 });
    const filled = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const request = indexedDB.open('isi', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('isi');
      request.onsuccess = async () => {
        const database = request.result;
        const put = (key, value) =>
          new Promise((resolve) => {
            const transaction = database.transaction('isi', 'readwrite');
            transaction.objectStore('isi').put(value, key);
            transaction.oncomplete = () => resolve(true);
            transaction.onabort = () => resolve(false);
          });
        let count = 0;
        for (const size of [1 << 25, 1 << 20, 1 << 15, 1 << 10]) {
          while (await put(count, 'x'.repeat(size) + count)) count++;
        }
        database.close();
        done(count);
      };`);
    assert.ok(filled > 0);

    await press(driver, chip('360p (hemat kuota)'));
    await waitForText(
      driver,
      '.save-failed-banner[role="alert"]',
      'Perpustakaan tidak dapat disimpan. Ruang penyimpanan mungkin penuh.',
    );
    await saveScreenshot(driver, 'settings-storage-full.png');
    await openFromRail(driver, '/history');
    assert.ok(await textOf(driver, '.save-failed-banner'), 'the banner stays on other screens');

    await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const request = indexedDB.deleteDatabase('isi');
       request.onsuccess = request.onerror = () => done();`,
    );
    await openFromRail(driver, '/settings');
    await press(driver, chip('480p'));
    await until(
      'the banner to go',
      async () => (await textOf(driver, '.save-failed-banner')) === null,
    );
    assert.equal(JSON.parse(await stored(driver)).preferredQuality, 480);
  } finally {
    await app.quit();
  }
});

test('an unreadable library of an earlier start is saved as a file, then dropped', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-settings-old-'));
  const target = join(folder, 'data-lama.json');
  const unreadable = '{"version":2,"history":[{"animeId":"dari-versi-baru","rating":5}]}';
  const app = await launchApp();
  try {
    const { driver } = app;
    await resizeTo(driver, 1100, 700);
    await driver.executeScript(
      'localStorage.setItem(arguments[0], arguments[1])',
      STORAGE_KEY,
      unreadable,
    );
    await driver.navigate().refresh();
    await openFromRail(driver, '/settings');
    await find(driver, panel('Data lama tidak terbaca'));
    assert.equal(await stored(driver, REJECTED_KEY), unreadable);

    await press(driver, buttonIn('Data lama tidak terbaca', 'Simpan sebagai file'));
    const chooser = await waitForChooser();
    await screenshot(chooser, join(ARTIFACTS, 'settings-old-library-dialog.png'));
    keys(chooser, ['key', 'ctrl+a'], ['type', target]);
    await pressUntilClosed(chooser, 'Return');
    await waitForText(driver, '.settings-message.is-success', `Backup tersimpan di ${target}`);
    assert.equal(readFileSync(target, 'utf8'), unreadable);

    await press(driver, buttonIn('Data lama tidak terbaca', 'Hapus salinan'));
    await until(
      'the panel to go',
      async () => (await driver.findElements(panel('Data lama tidak terbaca'))).length === 0,
    );
    assert.equal(await stored(driver, REJECTED_KEY), null);
    await driver.navigate().refresh();
    await openFromRail(driver, '/settings');
    await waitForText(driver, 'h1', 'Pengaturan');
    assert.equal((await driver.findElements(panel('Data lama tidak terbaca'))).length, 0);
  } finally {
    await app.quit();
    rmSync(folder, { recursive: true, force: true });
  }
});
