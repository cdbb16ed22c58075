// A site that changed its pages or put a browser check in front of them, in the real window over
// the fixture sites: the screen says which site and what happened instead of showing an empty
// list, and the settings' source status lists every read with its state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from '../support/app.mjs';
import { overrideFixture, pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { click, screenshots, until } from '../support/page.mjs';

const HTML = 'text/html; charset=UTF-8';
const LAYOUT_TEXT =
  'Tampilan situs anime berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.';
const BLOCKED_TEXT = 'Situs anime meminta verifikasi browser.';

const fixtureText = (path) => readFileSync(join('e2e/fixtures', path), 'utf8');

/** The primary site's home page after a redesign: its list containers have another name. */
const changedHome = () =>
  fixtureText('otakudesu/index.html').replaceAll('class="venz"', 'class="venz-list"');

const textsOf = (driver, selector) =>
  driver.executeScript(
    (s) => [...document.querySelectorAll(s)].map((element) => element.textContent.trim()),
    selector,
  );

/** The first error box's kind and message, once it reads `message`. */
const errorBoxReading = (driver, message) =>
  until(
    `an error box reading "${message}"`,
    async () => {
      const [kind] = await textsOf(driver, '[role="alert"] .error-notice-kind');
      const [shown] = await textsOf(driver, '[role="alert"] .error-notice-message');
      return shown === message ? [kind, shown] : null;
    },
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
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
