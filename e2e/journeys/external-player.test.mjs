// Another player of the user's: a stand-in `mpv` on PATH (e2e/support/mpv-standin.py) records
// its arguments and speaks mpv's IPC protocol. Episode 12's server is made to play the fixture's
// 24-minute video, so that the place the stand-in reports, 00:12:34, exists in it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { overrideFixture, pointSourcesAtFixtures, resetFixtures } from '../support/fixtures.mjs';
import { storedLibrary } from '../support/library.mjs';
import { screenshots } from '../support/page.mjs';
import { FIXTURE_ROOT } from '../fixtures/routes.mjs';
import { playerVideo, waitForVideo } from '../support/video.mjs';

const WAIT = 60000;
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';
const STANDIN = new URL('../support/mpv-standin.py', import.meta.url).pathname;

const textOf = async (element) => (await element.getAttribute('textContent')).trim();
const button = (driver, name) =>
  driver.wait(until.elementLocated(By.xpath(`//button[normalize-space()='${name}']`)), WAIT);

test('a stand-in mpv plays the episode from here, and its place comes back', async () => {
  await resetFixtures();
  const page = readFileSync(join(FIXTURE_ROOT, 'filedon/embed/kbp12-720.html'), 'utf8');
  await overrideFixture('filedon', '/embed/kbp12-720', {
    contentType: 'text/html; charset=UTF-8',
    body: page.replaceAll('kbp12-720.mp4', 'kbp-full.mp4'),
  });
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-mpv-'));
  const bin = mkdtempSync(join(scratch, 'bin-'));
  const runtime = mkdtempSync(join(scratch, 'runtime-'));
  chmodSync(runtime, 0o700);
  copyFileSync(STANDIN, join(bin, 'mpv'));
  chmodSync(join(bin, 'mpv'), 0o755);
  const record = join(scratch, 'arguments.jsonl');
  const modeFile = join(scratch, 'mode');
  const starts = () =>
    readFileSync(record, 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));

  const app = await launchApp({
    env: {
      ...process.env,
      PATH: `${bin}:${process.env.PATH}`,
      XDG_RUNTIME_DIR: runtime,
      SORVANI_MPV_RECORD: record,
      SORVANI_MPV_MODE_FILE: modeFile,
    },
  });
  try {
    const { driver } = app;
    await pointSourcesAtFixtures(driver);
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    await waitForVideo(
      driver,
      (state) => state.duration > 1400 && !state.paused && state.time > 2,
      'the episode did not play',
    );

    const open = await button(driver, 'Buka di pemutar lain');
    const hint = await driver.findElement(By.id(await open.getAttribute('aria-describedby')));
    assert.equal(
      await textOf(hint),
      'Diputar di mpv dari detik ini; posisinya tersimpan kembali di sini.',
    );
    await open.click();
    const playing = await driver.wait(
      until.elementLocated(By.css('.player-box .external-playing')),
      WAIT,
    );
    assert.match(await textOf(playing), /^Sedang diputar di mpv\s*Kembali ke sini$/);
    const paused = await playerVideo(driver);
    assert.equal(paused.paused, true);
    await screenshots(driver, 'external-player');

    // The stand-in reports 00:12:34 and ends: the place is saved, and the page plays on there.
    await driver.wait(
      async () => (await driver.findElements(By.css('.external-playing'))).length === 0,
      WAIT,
      'the page did not hear that the player ended',
    );
    // Playing on here saves again within seconds, from 754 s on; the database follows a moment
    // after each change.
    let saved;
    await driver.wait(
      async () => {
        saved = (await storedLibrary(driver)).progress[EPISODE_12];
        return saved.position >= 754 && saved.position < 757 && saved.duration === 1440;
      },
      WAIT,
      { toString: () => `stored ${JSON.stringify(saved)}` },
    );
    await waitForVideo(driver, (state) => state.time >= 754 && !state.paused, 'no play on at 754');

    const [first] = starts();
    const url = first.at(-1);
    assert.match(url, /^https:\/\/filedon\.co(:\d+)?\/storage\/videos\/kbp-full\.mp4$/);
    assert.equal(first[0], `--referrer=${new URL(url).origin}/`);
    assert.match(first[1], /^--http-header-fields-append=User-Agent: Mozilla\/5\.0 \(/);
    const start = Number(/^--start=(\d+)$/.exec(first[2])?.[1]);
    assert.ok(start >= 2 && start <= Math.ceil(paused.time), `${first[2]} for ${paused.time}`);
    assert.equal(first[3], '--force-media-title=Ksatria Bulan Perak Episode 12 Subtitle Indonesia');
    assert.match(
      first[4],
      new RegExp(`^--input-ipc-server=${runtime}/com\\.velmor\\.tayora-desktop/`),
    );

    // Reopening the episode resumes at 754 s; from there the other player starts at 754 too, and
    // "Kembali ke sini" ends it and plays on here at the second it last reported.
    await driver.get(`${EMBEDDED_ORIGIN}/history`);
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    const resumed = await waitForVideo(
      driver,
      (state) => state.duration > 1400 && !state.paused && state.time >= 754,
      'the episode did not resume at 754 s',
    );
    assert.ok(resumed.time < 760, JSON.stringify(resumed));
    writeFileSync(modeFile, 'stay');
    await (await button(driver, 'Buka di pemutar lain')).click();
    await driver.wait(() => starts().length === 2, WAIT, 'the stand-in did not start again');
    await (await button(driver, 'Kembali ke sini')).click();
    const second = starts()[1];
    const restart = Number(/^--start=(\d+)$/.exec(second[2])?.[1]);
    assert.ok(restart >= 754 && restart < 760, second[2]);
    // The stand-in reports one second on from where it started.
    const back = await waitForVideo(
      driver,
      (state) => !state.paused && state.time >= restart + 1,
      '"Kembali ke sini" did not play on here',
    );
    assert.ok(back.time < restart + 10, JSON.stringify(back));
    // The library is written to its database a moment after the change.
    let kept;
    await driver.wait(
      async () => {
        kept = (await storedLibrary(driver)).progress[EPISODE_12].position;
        return kept >= restart + 1 && kept < restart + 10;
      },
      WAIT,
      { toString: () => `stored ${kept} after ${restart}` },
    );
  } finally {
    await app.quit();
    await resetFixtures();
    rmSync(scratch, { recursive: true, force: true });
  }
});
