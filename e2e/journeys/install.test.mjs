// An update installed end to end. The application is a test build that trusts the test release
// key, running from a folder laid out like an installation. The release feed offers the next
// version; "Perbarui" downloads its Debian package, checks the signature and hands the package
// to PackageKit (a stand-in of its D-Bus interface on a private system bus), which unpacks it
// over the installation; the application then starts again as the new version. A failed
// installation leaves the old version running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { By, until } from 'selenium-webdriver';
import { attachApp, launchApp, settle } from '../support/app.mjs';
import { overrideFixture, receivedRequests, resetFixtures } from '../support/fixtures.mjs';
import { startPackageKit } from '../support/packagekit.mjs';
import { withEngine } from '../support/probe.mjs';

const BUILDS = resolve('build/host/src/app/update_test');
const SIGNING_KEY = resolve('e2e/fixtures/release/_test-key.sec');
const FEED = '/velmor/tayora-desktop/releases/latest/download/latest.json';

function versions() {
  try {
    return JSON.parse(readFileSync(join(BUILDS, 'versions.json'), 'utf8'));
  } catch {
    throw new Error('the updater test builds are missing: run `make update-test-builds`');
  }
}

/** The next version's Debian package, holding its executable; answers the file. */
function buildPackage(folder, version) {
  const staging = join(folder, 'staging');
  mkdirSync(join(staging, 'DEBIAN'), { recursive: true });
  mkdirSync(join(staging, 'usr/bin'), { recursive: true });
  copyFileSync(join(BUILDS, 'sorvani-update-next'), join(staging, 'usr/bin/sorvani'));
  chmodSync(join(staging, 'usr/bin/sorvani'), 0o755);
  writeFileSync(
    join(staging, 'DEBIAN/control'),
    `Package: sorvani\nVersion: ${version}\nArchitecture: amd64\n` +
      `Maintainer: Velmor <velmor@users.noreply.github.com>\n` +
      `Description: Sorvani ${version}, a test build of the updater\n`,
  );
  const deb = join(folder, `sorvani_${version}_amd64.deb`);
  execFileSync('dpkg-deb', ['--build', '--root-owner-group', '-Zgzip', staging, deb], {
    stdio: 'ignore',
  });
  return deb;
}

/** The package's minisign signature with the test release key, base64-encoded. */
function sign(file) {
  execFileSync('minisign', ['-S', '-s', SIGNING_KEY, '-m', file], { stdio: 'ignore' });
  return readFileSync(`${file}.minisig`).toString('base64');
}

const running = (binary) => {
  try {
    return execFileSync('pgrep', ['-f', `^${binary}`], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .map(Number);
  } catch {
    return [];
  }
};

test('an update installs through PackageKit and the application comes back as the new version', async (t) => {
  const { current, next } = versions();
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-install-'));
  const root = join(scratch, 'root');
  const binary = join(root, 'usr/bin/sorvani');
  let packagekit;
  let app;
  let attached;
  try {
    mkdirSync(join(root, 'usr/bin'), { recursive: true });
    copyFileSync(join(BUILDS, 'sorvani-update-current'), binary);
    chmodSync(binary, 0o755);
    const deb = buildPackage(scratch, next);
    const packagePath = `/velmor/tayora-desktop/releases/download/v${next}/sorvani_${next}_amd64.deb`;
    await resetFixtures();
    await overrideFixture('release', FEED, {
      contentType: 'application/json',
      body: JSON.stringify({
        version: next,
        notes: 'Perbaikan',
        pub_date: '2026-12-01T00:00:00Z',
        platforms: {
          'linux-x86_64-deb': { url: `https://github.com${packagePath}`, signature: sign(deb) },
        },
      }),
    });
    await overrideFixture('release', packagePath, {
      contentType: 'application/octet-stream',
      bodyFile: deb,
    });
    packagekit = await startPackageKit(join(scratch, 'bus'), root);
    app = await launchApp({
      binary,
      env: { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: packagekit.address },
    });
    const { driver } = app;
    const banner = By.css('.update-banner');
    const bannerButton = (label) =>
      By.xpath(`//div[@class="update-banner"]//button[normalize-space()="${label}"]`);
    const railVersion = By.css('.rail-version');
    const [before] = running(binary);

    await t.test('the banner offers the next version over the running one', async () => {
      await driver.wait(until.elementLocated(banner), 10000);
      assert.equal(
        await driver.findElement(By.css('.update-banner-text')).getText(),
        `Sorvani ${next} sudah tersedia.`,
      );
      assert.equal(await driver.findElement(railVersion).getText(), `Versi ${current}`);
    });

    await t.test(
      'a failed installation is reported and the old version keeps running',
      async () => {
        packagekit.failWith('dpkg: error processing archive: conflicting files');
        await driver.findElement(bannerButton('Perbarui')).click();
        const failure = await driver.wait(
          until.elementLocated(By.css('.update-banner [role="alert"]')),
          20000,
        );
        assert.equal(await failure.getText(), 'Gagal memperbarui. Coba lagi.');
        const outcome = await withEngine(
          driver,
          `const update = await probe.updates.checkHostUpdate();
         return probe.settle(() => update.install());`,
        );
        assert.equal(
          outcome.error?.message,
          'PackageKit gagal memasang pembaruan: dpkg: error processing archive: conflicting files',
        );
        const requests = packagekit.requests();
        assert.equal(requests.length, 2);
        for (const request of requests) {
          assert.equal(request.files.length, 1);
          assert.match(request.files[0], new RegExp(`/sorvani_${next}_amd64\\.deb$`));
          assert.equal(request.flags, 0);
          assert.deepEqual(request.hints, ['interactive=true']);
        }
        assert.deepEqual(running(binary), [before]);
        assert.equal(await driver.findElement(railVersion).getText(), `Versi ${current}`);
      },
    );

    await t.test(
      'an installation that succeeds restarts the application as the new version',
      async () => {
        packagekit.succeed();
        // The automation session ends with the process, possibly before the click answers.
        await driver
          .findElement(bannerButton('Perbarui'))
          .click()
          .catch(() => undefined);
        let successor;
        for (let i = 0; i < 200 && !successor; i++) {
          await new Promise((r) => setTimeout(r, 100));
          successor = running(binary).find((pid) => pid !== before);
        }
        assert.ok(successor, 'the new version started');
        assert.ok(!running(binary).includes(before), 'the old version ended');
        attached = await attachApp(successor);
        const rail = await attached.driver.wait(until.elementLocated(railVersion), 10000);
        assert.equal(await rail.getText(), `Versi ${next}`);
        // The new version checks the feed too and finds itself current: no banner.
        await attached.driver.wait(
          async () =>
            (await receivedRequests()).filter((request) => request.path === FEED).length >= 3,
          10000,
        );
        await settle(attached.driver);
        assert.equal((await attached.driver.findElements(banner)).length, 0);
        mkdirSync('build/artifacts', { recursive: true });
        writeFileSync(
          'build/artifacts/update-installed.png',
          await attached.driver.takeScreenshot(),
          'base64',
        );
      },
    );
  } finally {
    await attached?.detach();
    for (const pid of running(binary)) process.kill(pid, 'SIGTERM');
    await app?.quit();
    await packagekit?.stop();
    await resetFixtures();
    rmSync(scratch, { recursive: true, force: true });
  }
});
