// Downloads: an episode downloaded from its watch screen, its progress on the downloads screen,
// a pause and a resume that continues with a Range request, playing the file with a seek while
// no site is reachable, and deleting it after its question; a download that continues from its
// partial file after the application was killed; a movie from its player and a chapter from the
// reader's bar.
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  statSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { By, until as untilElement } from 'selenium-webdriver';
import { APP_BINARY, EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import {
  paceFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
  takeFixturesDown,
} from '../support/fixtures.mjs';
import { click, findByText, screenshots, until } from '../support/page.mjs';

const SCREEN_WAIT = 30000;
const PLAYBACK_WAIT = 60000;
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';
const VIDEO_PATH = '/storage/videos/kbp12-720.mp4';
const EPISODE_FILE = join(
  'Sorvani',
  'Anime',
  'Ksatria Bulan Perak',
  'Ksatria Bulan Perak - Ep 12.mp4',
);

/** The downloads screen's row of episode 12: its state text, percent and amounts. */
const row = (driver) =>
  driver.executeScript(`
    const row = document.querySelector('.download-row');
    if (!row) return null;
    const bar = row.querySelector('[role=progressbar]');
    return {
      state: row.querySelector('.download-state')?.textContent,
      percent: bar ? Number(bar.getAttribute('aria-valuenow') ?? -1) : null,
      amount: row.querySelector('.download-amount')?.textContent,
    };
  `);

const video = (driver) =>
  driver.executeScript(`
    const video = document.querySelector('.player-box video');
    return video && { time: video.currentTime, paused: video.paused, src: video.currentSrc,
                      duration: video.duration, error: video.error?.code ?? null,
                      ready: video.readyState, path: location.pathname };
  `);

/**
 * What the fixture sites were asked for pages, streams or chapters (posters aside, and the source
 * list and update feed that a start of the interface fetches).
 */
const siteRequestsForPages = async () =>
  (await receivedRequests()).filter(
    (request) =>
      !['sources', 'release'].includes(request.site) && !/\.(jpe?g|png|webp)$/.test(request.path),
  );

/**
 * Runs `journey` in the application with a download folder of its own and the sources on the
 * fixture sites; the folder goes afterwards.
 */
async function withDownloadFolder(journey) {
  const downloadHome = mkdtempSync(join(tmpdir(), 'sorvani-downloads-'));
  const app = await launchApp({ env: { ...process.env, XDG_DOWNLOAD_DIR: downloadHome } });
  try {
    await resetFixtures();
    await pointSourcesAtFixtures(app.driver);
    await journey(app.driver, downloadHome);
  } finally {
    await app.quit();
    await resetFixtures();
    rmSync(downloadHome, { recursive: true, force: true });
  }
}

test('an episode downloads, pauses, resumes with a Range request, plays offline and is deleted', async () => {
  await withDownloadFolder(async (driver, downloadHome) => {
    // 127 KB at 12 KB a second: about ten seconds, long enough to watch it move and pause it.
    await paceFixture('filedon', VIDEO_PATH, 12000);

    await driver.get(`${EMBEDDED_ORIGIN}/downloads`);
    await findByText(driver, '.empty-state-title', 'Belum ada unduhan.');
    await screenshots(driver, 'downloads-empty');

    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    // The button downloads the direct video the chosen server resolved to.
    await driver.wait(untilElement.elementLocated(By.css('.player-box video')), PLAYBACK_WAIT);
    await click(driver, '.watch-side button', 'Unduh');
    await until(
      'the button to show the download',
      async () =>
        driver.executeScript(
          "return document.querySelector('.watch-download')?.textContent.includes('Mengunduh') || " +
            "document.querySelector('.watch-download')?.textContent.includes('antrean')",
        ),
      SCREEN_WAIT,
    );

    await click(driver, '.rail-link', 'Unduhan');
    await until('the row of episode 12', () => row(driver), SCREEN_WAIT);
    const first = await until(
      'progress above zero',
      async () => {
        const state = await row(driver);
        return state.percent > 0 && state;
      },
      SCREEN_WAIT,
    );
    const later = await until(
      'the progress bar to move, with the speed and time left',
      async () => {
        const state = await row(driver);
        return state.percent > first.percent && state.amount.includes('lagi') && state;
      },
      SCREEN_WAIT,
    );
    assert.equal(later.state, 'Mengunduh');
    assert.match(later.amount, /KB \/ 124 KB · .*\/dtk · \d+:\d\d lagi/);
    assert.ok(
      await driver.executeScript("return document.querySelector('.rail-ring') !== null"),
      'the rail shows its ring while downloading',
    );
    await screenshots(driver, 'downloads-running');

    await click(driver, '.download-row button', 'Jeda');
    const paused = await until(
      'the pause',
      async () => {
        const state = await row(driver);
        return state.state === 'Dijeda' && state;
      },
      SCREEN_WAIT,
    );
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(
      (await row(driver)).percent,
      paused.percent,
      'a paused download stays where it was',
    );
    assert.ok(paused.percent < 100);

    await click(driver, '.download-row button', 'Lanjutkan');
    await until(
      'the download to finish',
      async () => (await row(driver)).state === 'Selesai',
      60000,
    );
    const ranges = (await receivedRequests())
      .filter((request) => request.site === 'filedon' && request.path === VIDEO_PATH)
      .map((request) => request.range)
      .filter((range) => range && /^bytes=[1-9]\d*-$/.test(range));
    assert.ok(ranges.length > 0, 'the resumed transfer asked for the rest with Range');
    const file = join(downloadHome, EPISODE_FILE);
    assert.equal(statSync(file).size, 126967);
    assert.deepEqual(readdirSync(join(downloadHome, 'Sorvani', 'Anime', 'Ksatria Bulan Perak')), [
      'Ksatria Bulan Perak - Ep 12.mp4',
    ]);
    await screenshots(driver, 'downloads-finished');

    // The settings name the folder and the room its files take.
    await driver.get(`${EMBEDDED_ORIGIN}/settings`);
    await findByText(driver, '.settings-folder', join(downloadHome, 'Sorvani'));
    await findByText(driver, '.settings-text', 'Terpakai: 124 KB');
    await screenshots(driver, 'settings-downloads');
    await driver.get(`${EMBEDDED_ORIGIN}/downloads`);

    // Offline: the sites are down, and the episode plays from its file, with a seek.
    await resetFixtures();
    await takeFixturesDown();
    await click(driver, '.download-row a', 'Putar');
    let seen;
    const playing = await until(
      'the downloaded episode to play',
      async () => {
        const state = (seen = await video(driver));
        return (
          state && state.src.includes('/_local/') && !state.paused && state.time > 0.5 && state
        );
      },
      PLAYBACK_WAIT,
    ).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
    assert.match(playing.src, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/_local\/\d+$/);
    const target = Math.min(3, playing.duration - 1);
    await driver.executeScript(
      `document.querySelector('.player-box video').currentTime = ${target}`,
    );
    await until('the seek', async () => (await video(driver)).time >= target, PLAYBACK_WAIT);
    await findByText(driver, '.player-source', 'Diputar dari file unduhan');
    await screenshots(driver, 'watch-offline');
    const siteRequests = await siteRequestsForPages();
    assert.deepEqual(siteRequests, [], 'playing the download asked no site');

    // Deleting asks first, in the page, and then removes the file.
    await driver.get(`${EMBEDDED_ORIGIN}/downloads`);
    await click(driver, '.download-row button', 'Hapus unduhan');
    await findByText(driver, '.history-confirm-question', 'Hapus file ini dari perangkat?');
    await click(driver, '.download-row button', 'Hapus');
    await findByText(driver, '.empty-state-title', 'Belum ada unduhan.');
    assert.equal(existsSync(file), false);
  });
});

/** The application's own process, the one that runs with `dataHome` as its data folder. */
function hostProcess(dataHome) {
  const variable = `XDG_DATA_HOME=${dataHome}`;
  const pids = readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return (
          readlinkSync(`/proc/${pid}/exe`) === APP_BINARY &&
          readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(variable)
        );
      } catch {
        return false;
      }
    });
  assert.equal(pids.length, 1, `one application process runs on ${dataHome}`);
  return Number(pids[0]);
}

test('a download continues from its partial file after the application was killed', async () => {
  const downloadHome = mkdtempSync(join(tmpdir(), 'sorvani-downloads-'));
  const env = { ...process.env, XDG_DOWNLOAD_DIR: downloadHome };
  const part = join(downloadHome, `${EPISODE_FILE}.part`);
  let app = await launchApp({ env });
  const { dataHome, cacheHome } = app.folders;
  try {
    await resetFixtures();
    await pointSourcesAtFixtures(app.driver);
    await paceFixture('filedon', VIDEO_PATH, 12000);
    await app.driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    await app.driver.wait(untilElement.elementLocated(By.css('.player-box video')), PLAYBACK_WAIT);
    await click(app.driver, '.watch-side button', 'Unduh');
    await until(
      'a part of the file on disk',
      () => existsSync(part) && statSync(part).size >= 24000,
      SCREEN_WAIT,
    );

    process.kill(hostProcess(dataHome), 'SIGKILL');
    await app.quit({ keepFolders: true });
    const partial = statSync(part).size;
    assert.ok(partial < 126967, 'the kill came before the end');
    await resetFixtures();

    app = await launchApp({ env, dataHome, cacheHome });
    await app.driver.get(`${EMBEDDED_ORIGIN}/downloads`);
    await until(
      'the download to finish',
      async () => (await row(app.driver))?.state === 'Selesai',
      60000,
    );
    const ranges = (await receivedRequests())
      .filter((request) => request.site === 'filedon' && request.path === VIDEO_PATH)
      .map((request) => request.range);
    assert.deepEqual(ranges, [`bytes=${partial}-`], 'the transfer went on from the partial file');
    assert.equal(statSync(join(downloadHome, EPISODE_FILE)).size, 126967);
    assert.equal(existsSync(part), false);
  } finally {
    await app.quit();
    // The first run's folder, kept for the second.
    rmSync(dirname(dataHome), { recursive: true, force: true });
    await resetFixtures();
    rmSync(downloadHome, { recursive: true, force: true });
  }
});

test('a chapter downloads from its grid menu and reads from its archive while no site answers', async () => {
  await withDownloadFolder(async (driver, downloadHome) => {
    await driver.get(`${EMBEDDED_ORIGIN}/manga/kota-awan`);
    const cell = await driver.wait(
      untilElement.elementLocated(
        By.css('.episode-grid-items a[href="/read/kota-awan-chapter-39"]'),
      ),
      SCREEN_WAIT,
    );
    await driver.wait(untilElement.elementIsVisible(cell), SCREEN_WAIT);
    await driver.actions({ async: true }).contextClick(cell).perform();
    await click(driver, 'dialog[open] button', 'Unduh chapter ini');

    // The menu queues the chapter once its page list has come from the site: the page stays,
    // as it does for a person, and the downloads screen is opened from the rail.
    await click(driver, '.rail-link', 'Unduhan');
    await click(driver, '.kind-tabs button', 'Komik');
    await until(
      'the chapter to finish',
      async () => (await row(driver))?.state === 'Selesai',
      60000,
    );
    assert.match((await row(driver)).amount, /^\d+ halaman · /);
    const archive = join(
      downloadHome,
      'Sorvani',
      'Komik',
      'Kota Awan',
      'Kota Awan - Chapter 39.cbz',
    );
    assert.ok(statSync(archive).size > 0);

    // The grid marks the downloaded chapter.
    await driver.get(`${EMBEDDED_ORIGIN}/manga/kota-awan`);
    await driver.wait(
      untilElement.elementLocated(
        By.css('.episode-grid-items a[href="/read/kota-awan-chapter-39"] .episode-cell-download'),
      ),
      SCREEN_WAIT,
    );

    await resetFixtures();
    await takeFixturesDown();
    await driver.get(`${EMBEDDED_ORIGIN}/downloads?tab=komik`);
    await click(driver, '.download-row a', 'Baca');
    const pages = await until(
      'the pages from the archive',
      async () => {
        const shown = await driver.executeScript(`
        const images = [...document.querySelectorAll('.reader-strip img')];
        return images.length > 0 && images[0].complete && images[0].naturalWidth > 0
          && images.map((img) => img.getAttribute('src'));`);
        return shown;
      },
      SCREEN_WAIT,
    );
    assert.ok(
      pages.every((src) => /^\/_local\/\d+\/\d+$/.test(src)),
      pages.join(' '),
    );
    // The series' page may be asked for the chapter's neighbours; the chapter itself is not.
    const chapterRequests = (await receivedRequests()).filter((request) =>
      request.path.includes('chapter-39'),
    );
    assert.deepEqual(chapterRequests, [], 'reading the download asked no site for the chapter');
  });
});

test('a movie downloads from its player and a chapter from the reader bar', async () => {
  await withDownloadFolder(async (driver, downloadHome) => {
    await driver.get(`${EMBEDDED_ORIGIN}/movie/ksatria-bulan-perak-movie-gerhana`);
    await click(driver, '.detail-buttons button', 'Tonton movie');
    await driver.wait(untilElement.elementLocated(By.css('.player-box video')), PLAYBACK_WAIT);
    // A server that plays only in the site's player cannot be downloaded.
    await click(driver, '.movie-mirrors button', 'mega.nz');
    await click(driver, '.movie-player button', 'Unduh');
    await findByText(
      driver,
      '.watch-download-note',
      'Episode ini hanya bisa ditonton lewat pemutar situs, jadi tidak bisa diunduh.',
    );
    await click(driver, '.movie-mirrors button', 'filedon.co');
    await click(driver, '.movie-player button', 'Unduh');
    await findByText(driver, '.movie-player a', 'Sudah diunduh');
    const movieFolder = join(downloadHome, 'Sorvani', 'Anime');
    const [series] = readdirSync(movieFolder);
    assert.deepEqual(readdirSync(join(movieFolder, series)), [`${series} - Ep 1.mp4`]);
    assert.equal(statSync(join(movieFolder, series, `${series} - Ep 1.mp4`)).size, 126967);

    // Back on its screen from the history, its own play button plays the file.
    await click(driver, '.side-rail a', 'Riwayat');
    await (
      await driver.wait(untilElement.elementLocated(By.css('.history-row-title')), SCREEN_WAIT)
    ).click();
    await click(driver, '.detail-buttons button', 'Tonton lagi');
    await until(
      'the movie to play from its file',
      async () => (await video(driver))?.src.includes('/_local/'),
      PLAYBACK_WAIT,
    );

    await driver.get(`${EMBEDDED_ORIGIN}/read/kota-awan-chapter-40`);
    await click(driver, '.reader-header .reader-nav button', 'Unduh');
    await findByText(driver, '.reader-header .reader-nav a', 'Sudah diunduh');
    assert.ok(
      statSync(join(downloadHome, 'Sorvani', 'Komik', 'Kota Awan', 'Kota Awan - Chapter 40.cbz'))
        .size > 0,
    );

    // With the sites down, "Putar" plays the movie from its file.
    await resetFixtures();
    await takeFixturesDown();
    await click(driver, '.rail-link', 'Unduhan');
    await click(driver, '.download-row a', 'Putar');
    await until(
      'the downloaded movie to play',
      async () => {
        const state = await video(driver);
        return state && state.src.includes('/_local/') && state.time > 0.5;
      },
      PLAYBACK_WAIT,
    );
    await findByText(driver, '.player-source', 'Diputar dari file unduhan');
    assert.deepEqual(await siteRequestsForPages(), [], 'playing the movie asked no site');

    // Its own screen, which the site cannot fill now, offers the file beside the way back.
    await driver.get(`${EMBEDDED_ORIGIN}/movie/ksatria-bulan-perak-movie-gerhana`);
    await until(
      'the failure with the way to the file',
      () =>
        driver.executeScript(
          "return [...document.querySelectorAll('.screen-failure a')]" +
            ".some((link) => link.textContent.trim() === 'Putar dari file unduhan')",
        ),
      SCREEN_WAIT,
    ).catch(async (error) => {
      const text = await driver.executeScript("return document.querySelector('main')?.innerText");
      throw new Error(`${error.message}: ${text}`);
    });
    await screenshots(driver, 'movie-offline');
    await click(driver, '.screen-failure a', 'Putar dari file unduhan');
    await until(
      'the movie to play from its file',
      async () => (await video(driver))?.src.includes('/_local/'),
      PLAYBACK_WAIT,
    );
  });
});

test('a download folder on a full disk shows its text and keeps the partial file', async (t) => {
  const mountPoint = mkdtempSync(join(tmpdir(), 'sorvani-full-'));
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', mountPoint]);
  if (mounted.status !== 0) {
    rmSync(mountPoint, { recursive: true, force: true });
    t.skip('no tmpfs can be mounted here');
    return;
  }
  const app = await launchApp({ env: { ...process.env, XDG_DOWNLOAD_DIR: mountPoint } });
  try {
    const { driver } = app;
    await resetFixtures();
    await pointSourcesAtFixtures(driver);
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    await driver.wait(untilElement.elementLocated(By.css('.player-box video')), PLAYBACK_WAIT);
    await click(driver, '.watch-side button', 'Unduh');
    await click(driver, '.rail-link', 'Unduhan');
    await until(
      'the failure',
      async () => (await row(driver))?.state === 'Gagal: Ruang penyimpanan tidak cukup.',
      SCREEN_WAIT,
    );
    await findByText(driver, '.download-row button', 'Coba lagi');
    const part = join(mountPoint, `${EPISODE_FILE}.part`);
    assert.ok(statSync(part).size > 0, 'the partial file stays for a later retry');
  } finally {
    await app.quit();
    await resetFixtures();
    spawnSync('umount', [mountPoint]);
    rmSync(mountPoint, { recursive: true, force: true });
  }
});
