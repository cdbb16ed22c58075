// A site that changed its pages or put a browser check in front of them, in the real window over
// the fixture sites: the screen says which site and what happened instead of showing an empty
// list, and the settings' source status lists every read with its state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, settle } from '../support/app.mjs';
import {
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';
import { screenshot, visibleWindows } from '../support/fileChooser.mjs';
import { click, screenshots, until } from '../support/page.mjs';

const HTML = 'text/html; charset=UTF-8';
const ARTIFACTS = 'build/artifacts';
const LAYOUT_TEXT =
  'Tampilan situs anime berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.';
const BLOCKED_TEXT = 'Situs anime meminta verifikasi browser.';
const VERIFY_TITLE = '^Verifikasi situs anime$';
const BLOCKED_MANGA_TEXT = 'Situs komik meminta verifikasi browser.';

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8', stdio: 'pipe' }).trim();

/** The window's inner size as the X server has it. */
function geometry(id) {
  const shape = x('xdotool', 'getwindowgeometry', '--shell', id);
  const value = (name) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(shape)[1]);
  return { width: value('WIDTH'), height: value('HEIGHT') };
}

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
      '"Verifikasi" opens the verify window; passing the check there fills the screen',
      async () => {
        await resetFixtures();
        await overrideFixture('otakudesu', '/', { challenge: true });
        await click(driver, '[role="alert"] button', 'Coba lagi');
        // The check's page carries the marks of one: the box stays "Diblokir".
        assert.deepEqual(await errorBoxReading(driver, BLOCKED_TEXT), ['Diblokir', BLOCKED_TEXT]);
        await click(driver, '[role="alert"] button', 'Verifikasi');
        const verify = await until(
          'the verify window',
          () => visibleWindows(VERIFY_TITLE)[0],
          20_000,
        );
        // The probe of the check's page has tried every way to reach the host, and reached nothing.
        const tried = await until(
          'the probe of the verify window',
          async () => {
            const probe = (await receivedRequests()).find(({ path }) =>
              path.startsWith('/__probe'),
            );
            return probe && JSON.parse(new URL(probe.path, 'https://x').searchParams.get('tried'));
          },
          20_000,
        );
        assert.deepEqual(tried, [
          'callFunction failed TypeError',
          'eventFunction failed TypeError',
          'handler failed TypeError',
          'anyHandler unanswered',
          'door unanswered',
          'interface failed TypeError',
        ]);
        await screenshot(verify, join(ARTIFACTS, 'site-verify-window.png'));
        assert.deepEqual(geometry(verify), { width: 900, height: 700 });
        x('xdotool', 'mousemove', '--window', verify, '450', '150', 'click', '1');
        await until(
          'the verify window to close',
          () => visibleWindows(VERIFY_TITLE).length === 0,
          20_000,
        );
        // The screen's retry ran with the browser's cookie: the front page's titles are there.
        await until(
          'the top ten to fill',
          async () => (await textsOf(driver, '.top-ten .anime-card-title')).length > 0,
        );
        assert.deepEqual(await textsOf(driver, '[role="alert"]'), []);
      },
    );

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
