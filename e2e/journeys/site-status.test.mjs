// A site that changed its pages or put a browser check in front of them, in the real window over
// the fixture sites: the screen says which site and what happened instead of showing an empty
// list, and the settings' source status lists every read with its state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, settle } from '../support/app.mjs';
import { overrideFixture, pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { click, screenshots, until } from '../support/page.mjs';

const HTML = 'text/html; charset=UTF-8';
const ARTIFACTS = 'build/artifacts';
const LAYOUT_TEXT =
  'Tampilan situs anime berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.';
const BLOCKED_TEXT = 'Situs anime meminta verifikasi browser.';
const BLOCKED_MANGA_TEXT = 'Situs komik meminta verifikasi browser.';

const fixtureText = (path) => readFileSync(join('e2e/fixtures', path), 'utf8');

/** The primary site's home page after a redesign: its list containers have another name. */
const changedHome = () =>
  fixtureText('otakudesu/index.html').replaceAll('class="venz"', 'class="venz-list"');

const textsOf = (driver, selector) =>
  driver.executeScript(
    (s) => [...document.querySelectorAll(s)].map((element) => element.textContent.trim()),
    selector,
  );

/** The kind and message of the error box that reads `message`, once there is one. */
const errorBoxReading = (driver, message) =>
  until(
    `an error box reading "${message}"`,
    () =>
      driver.executeScript((wanted) => {
        const box = [...document.querySelectorAll('[role="alert"]')].find(
          (alert) => alert.querySelector('.error-notice-message')?.textContent.trim() === wanted,
        );
        return box ? [box.querySelector('.error-notice-kind')?.textContent.trim(), wanted] : null;
      }, message),
    30_000,
  );

test('a changed or blocked site in the real window', async (t) => {
  await resetFixtures();
  await overrideFixture('otakudesu', '/', { contentType: HTML, body: changedHome() });
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);

    await t.test('a redesigned home page is said to be changed, not empty', async () => {
      assert.deepEqual(await errorBoxReading(driver, LAYOUT_TEXT), ['Berubah', LAYOUT_TEXT]);
      assert.deepEqual(await textsOf(driver, '.empty-state'), []);
      // The lists that did not change still fill.
      await until(
        'the browser to fill',
        async () => (await textsOf(driver, '.paged-grid .anime-card-title')).length > 0,
      );
      await screenshots(driver, 'site-home-changed');
    });

    await t.test('a browser check in front of the home page is said to be one', async () => {
      await overrideFixture('otakudesu', '/', {
        status: 503,
        contentType: HTML,
        body: fixtureText('checks/waiting-title.html'),
      });
      await click(driver, '[role="alert"] button', 'Coba lagi');
      assert.deepEqual(await errorBoxReading(driver, BLOCKED_TEXT), ['Diblokir', BLOCKED_TEXT]);
      await screenshots(driver, 'site-home-blocked');
    });

    await t.test(
      'the source status lists every read of a site down, one changed, one blocked',
      async () => {
        await overrideFixture('oploverz', '/anime/?type=Movie&order=update', {
          contentType: HTML,
          body: fixtureText('checks/parked-domain.html'),
        });
        await overrideFixture('komikuApi', '/manga/', {
          status: 403,
          contentType: HTML,
          body: fixtureText('checks/cf-marker.html'),
        });
        // Nothing listens on the discard port: the primary site is down. The published source
        // list, which names the fixture's address, is away meanwhile.
        await overrideFixture('sources', '/velmor/tayora-desktop/main/sources.json', {
          status: 404,
        });
        await driver.executeScript(() => {
          localStorage.setItem('tayora:otakudesu-domain', 'https://127.0.0.1:9');
          location.assign('/manga');
        });
        assert.deepEqual(await errorBoxReading(driver, BLOCKED_MANGA_TEXT), [
          'Diblokir',
          BLOCKED_MANGA_TEXT,
        ]);
        await screenshots(driver, 'site-manga-blocked');

        await click(driver, '.side-rail a', 'Pengaturan');
        await until('the line of the last trouble', async () =>
          (await textsOf(driver, '.settings-note')).some((line) =>
            /^Terakhir bermasalah: \d\d\.\d\d, Komik$/.test(line),
          ),
        );
        await click(driver, 'button', 'Periksa sekarang');
        const rows = await until(
          'the source status to fill',
          async () => {
            const cells = await driver.executeScript(() =>
              [...document.querySelectorAll('.source-status-table tbody tr')].map((row) =>
                [...row.children].map((cell) => cell.textContent.trim()),
              ),
            );
            return cells.length > 0 ? cells : null;
          },
          60_000,
        );
        assert.deepEqual(
          rows.map(([site, read, state]) => [site, read, state]),
          [
            ['situs anime', 'Daftar beranda', 'Tidak terjangkau'],
            ['', 'Detail anime', 'Tidak terjangkau'],
            ['', 'Halaman episode', 'Tidak terjangkau'],
            ['', 'Resolusi stream', 'Tidak terjangkau'],
            ['situs anime kedua', 'Daftar movie', 'Berubah'],
            ['', 'Detail movie', 'Berubah'],
            ['situs komik', 'Daftar komik', 'Diblokir'],
            ['', 'Detail komik', 'Diblokir'],
            ['', 'Halaman chapter', 'Diblokir'],
            ['', 'Pencarian judul', 'Diblokir'],
          ],
        );
        // The reads that ran carry their time; those that could not run carry none.
        assert.match(rows[0][3], /^\d+ md$|^\d+,\d dtk$/);
        assert.equal(rows[1][3], '—');
        await driver.executeScript(() =>
          document.querySelector('.source-status-table').scrollIntoView({ block: 'center' }),
        );
        await settle(driver);
        mkdirSync(ARTIFACTS, { recursive: true });
        writeFileSync(
          join(ARTIFACTS, 'site-source-status.png'),
          await driver.takeScreenshot(),
          'base64',
        );
      },
    );
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
