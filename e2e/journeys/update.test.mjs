// The updater against a fixture release feed: the update is found and announced in the banner,
// and a package that does not carry the release key's signature is refused while the application
// keeps running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, until } from 'selenium-webdriver';
import { launchApp, settle } from '../support/app.mjs';
import { overrideFixture, receivedRequests, resetFixtures } from '../support/fixtures.mjs';
import { withEngine } from '../support/probe.mjs';

const FEED = '/velmor/tayora-desktop/releases/latest/download/latest.json';
const PACKAGE = '/velmor/tayora-desktop/releases/download/v0.5.0/sorvani_0.5.0_amd64.deb';

/** Signs `text` with a key made here, which the application does not trust. */
function signWithForeignKey(text) {
  const dir = mkdtempSync(join(tmpdir(), 'sorvani-sign-'));
  try {
    execFileSync('minisign', ['-G', '-W', '-p', join(dir, 'key.pub'), '-s', join(dir, 'key')]);
    writeFileSync(join(dir, 'package'), text);
    execFileSync('minisign', ['-S', '-s', join(dir, 'key'), '-m', join(dir, 'package')]);
    return readFileSync(join(dir, 'package.minisig')).toString('base64');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a newer release is found; a package without the release signature is refused', async (t) => {
  await resetFixtures();
  const original = 'Sorvani 0.5.0 package';
  await overrideFixture('release', FEED, {
    contentType: 'application/json',
    body: JSON.stringify({
      version: '0.5.0',
      notes: 'Perbaikan',
      pub_date: '2026-12-01T00:00:00Z',
      platforms: {
        'linux-x86_64': {
          url: `https://github.com${PACKAGE}`,
          signature: signWithForeignKey(original),
        },
      },
    }),
  });
  const app = await launchApp();
  try {
    const { driver } = app;
    const banner = By.css('.update-banner');
    const bannerButton = (label) =>
      By.xpath(`//div[@class="update-banner"]//button[normalize-space()="${label}"]`);

    await t.test('the banner announces 0.5.0; its install refuses the package', async () => {
      await overrideFixture('release', PACKAGE, {
        contentType: 'application/octet-stream',
        body: original,
      });
      await driver.wait(until.elementLocated(banner), 10000);
      assert.equal(
        await driver.findElement(By.css('.update-banner-text')).getText(),
        'Sorvani 0.5.0 sudah tersedia.',
      );
      await driver.findElement(bannerButton('Perbarui')).click();
      const failure = await driver.wait(
        until.elementLocated(By.css('.update-banner [role="alert"]')),
        20000,
      );
      assert.equal(await failure.getText(), 'Gagal memperbarui. Coba lagi.');
      mkdirSync('build/artifacts', { recursive: true });
      await settle(driver);
      writeFileSync('build/artifacts/update-banner.png', await driver.takeScreenshot(), 'base64');
      const downloads = (await receivedRequests()).filter((request) => request.path === PACKAGE);
      assert.equal(downloads.length, 1, 'the package was downloaded once');
      assert.equal(await driver.findElement(bannerButton('Perbarui')).isEnabled(), true);

      await driver.findElement(bannerButton('Nanti')).click();
      await driver.wait(async () => (await driver.findElements(banner)).length === 0, 5000);
      const checks = (await receivedRequests()).filter((request) => request.path === FEED);
      assert.equal(checks.length, 1, 'one check in the run');
    });

    await t.test('the check finds 0.5.0', async () => {
      const found = await withEngine(
        driver,
        `const update = await probe.updates.checkHostUpdate(); return update && update.version;`,
      );
      assert.equal(found, '0.5.0');
    });

    for (const [name, body] of [
      ['a package signed with another key', original],
      ['a tampered package', `${original} with something added`],
    ]) {
      await t.test(`${name} is refused and the application keeps running`, async () => {
        await overrideFixture('release', PACKAGE, {
          contentType: 'application/octet-stream',
          body,
        });
        const outcome = await withEngine(
          driver,
          `const update = await probe.updates.checkHostUpdate();
           return probe.settle(() => update.install());`,
        );
        assert.ok(outcome.error, JSON.stringify(outcome));
        assert.match(outcome.error.message, /signature|key/i);
        assert.equal(await driver.executeScript('return document.title'), 'Sorvani');
      });
    }
  } finally {
    await app.quit();
    await resetFixtures();
  }
});
