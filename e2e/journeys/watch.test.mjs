// Watching: a series' page, its episodes playing real video in the web view, resuming after a
// restart, moving on at the end, servers that fail, the second site's player in its sandboxed
// frame, and a movie.
//
// Waits are long: on a busy machine a media pipeline can take many seconds to start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { pointSourcesAtFixtures, receivedRequests, resetFixtures } from '../support/fixtures.mjs';
import { screenshots } from '../support/page.mjs';
import { storedLibrary } from '../support/library.mjs';

const PLAYBACK_WAIT = 60000;
const SCREEN_WAIT = 30000;
const SERIES = 'ksatria-bulan-perak-sub-indo';
const EPISODE_10 = 'ksatria-bulan-perak-episode-10-sub-indo';
const EPISODE_11 = 'ksatria-bulan-perak-episode-11-sub-indo';
const EPISODE_12 = 'ksatria-bulan-perak-episode-12-sub-indo';
const MOVIE = 'ksatria-bulan-perak-movie-gerhana';
const WATCHLIST = (dataHome) => join(dataHome, 'com.velmor.tayora-desktop', 'watchlist.json');

const library = (driver) => storedLibrary(driver);

/** The player's media element: its place in the stream, whether it plays, and its address. */
const video = (driver) =>
  driver.executeScript(`
    const video = document.querySelector('.player-box video');
    return video && { time: video.currentTime, paused: video.paused, src: video.currentSrc,
                      duration: video.duration, ended: video.ended };
  `);

/**
 * Waits until the player plays beyond `beyond` seconds, of the address that `src` matches when
 * given: right after a navigation the screen before may still show its own player.
 */
async function waitForPlayback(driver, beyond, message, src = /./) {
  let state;
  await driver.wait(
    async () => {
      state = await video(driver);
      return state && src.test(state.src) && !state.paused && state.time > beyond;
    },
    PLAYBACK_WAIT,
    { toString: () => `${message}: ${JSON.stringify(state)}` },
  );
  return state;
}

async function waitForPath(driver, path) {
  await driver.wait(
    async () => new URL(await driver.getCurrentUrl()).pathname === path,
    SCREEN_WAIT,
    `the application did not reach ${path}`,
  );
}

/** Text as the page holds it: WebDriver reads none while the page still fades in. */
const textOf = async (element) => (await element.getAttribute('textContent')).trim();

const pressedChips = async (driver) =>
  Promise.all(
    (await driver.findElements(By.css('.watch-side button.chip[aria-pressed="true"]'))).map(textOf),
  );

async function chip(driver, row, name) {
  const rows = await driver.findElements(By.css('.server-row'));
  for (const candidate of rows) {
    if ((await textOf(await candidate.findElement(By.css('.server-quality')))) !== row) continue;
    for (const button of await candidate.findElements(By.css('button.chip'))) {
      if ((await textOf(button)) === name) return button;
    }
  }
  throw new Error(`no ${name} chip in the ${row} row`);
}

const keys = (driver, ...sequence) =>
  driver
    .actions({ async: true })
    .sendKeys(...sequence)
    .perform();

async function openSeries(driver) {
  // The home screen's cards lead here; until it lists them, the journey starts at the address.
  await driver.get(`${EMBEDDED_ORIGIN}/anime/${SERIES}`);
  const title = await driver.wait(until.elementLocated(By.css('h1.detail-title')), SCREEN_WAIT);
  // The page slides in from transparent; WebDriver reads no text until it shows.
  await driver.wait(until.elementIsVisible(title), SCREEN_WAIT);
}

test('a series: favorite and marks, an episode plays, resumes after a restart, and its end opens the next', async () => {
  let app = await launchApp();
  try {
    let { driver } = app;
    await pointSourcesAtFixtures(driver);
    await openSeries(driver);
    assert.equal(await driver.findElement(By.css('h1')).getText(), 'Ksatria Bulan Perak');
    const cells = await driver.findElements(By.css('.episode-grid-items a'));
    assert.equal(cells.length, 12);
    assert.equal(await textOf(cells[0]), '12');
    assert.equal(
      await textOf(await driver.findElement(By.css('.episode-count'))),
      '0 dari 12 ditonton',
    );

    await driver.findElement(By.xpath("//button[normalize-space()='Tambah ke Favorit']")).click();
    await driver.wait(
      until.elementLocated(By.xpath("//button[normalize-space()='Favorit']")),
      SCREEN_WAIT,
    );
    const [favorite] = (await library(driver)).favorites;
    assert.equal(favorite.animeId, SERIES);
    assert.equal(favorite.seenEpisodeCount, 12);

    // Marking through the menu of an item: everything up to episode 3.
    await driver.actions({ async: true }).contextClick(cells[9]).perform();
    const menu = await driver.wait(until.elementLocated(By.css('dialog[open]')), SCREEN_WAIT);
    assert.equal(await menu.getAttribute('aria-label'), 'Menu Episode 3');
    await menu
      .findElement(By.xpath(".//button[contains(., 'sampai episode ini (3 episode)')]"))
      .click();
    await driver.wait(
      async () =>
        (await textOf(await driver.findElement(By.css('.episode-count')))) === '3 dari 12 ditonton',
      SCREEN_WAIT,
    );
    await screenshots(driver, 'anime-detail');

    // The newest episode: no player of its own, so the server for the preferred quality (none
    // set: the highest) is resolved and its direct video plays.
    await driver.findElement(By.css(`.episode-grid-items a[href="/watch/${EPISODE_12}"]`)).click();
    await waitForPath(driver, `/watch/${EPISODE_12}`);
    const started = await waitForPlayback(driver, 1, 'episode 12 did not start playing');
    assert.match(started.src, /\/storage\/videos\/kbp12-720\.mp4$/);
    assert.equal(
      await (await chip(driver, '720p', 'filedon')).getAttribute('aria-pressed'),
      'true',
    );
    assert.deepEqual(await pressedChips(driver), ['filedon']);
    assert.equal((await driver.findElements(By.css('.server-default'))).length, 0);
    const later = await waitForPlayback(driver, started.time + 0.5, 'playback did not advance');
    assert.ok(later.time > started.time);
    const opened = await library(driver);
    assert.equal(opened.history[0].episodeId, EPISODE_12);
    assert.equal(opened.history[0].episodeTitle, 'Episode 12');
    assert.ok(opened.watchedEpisodeIds.includes(EPISODE_12));

    // Forward 10 s with the arrow key, a moment more, then Space pauses: the pause saves.
    await keys(driver, Key.ARROW_RIGHT);
    await waitForPlayback(driver, 11.5, 'the arrow key did not seek forward');
    await keys(driver, Key.SPACE);
    await driver.wait(async () => (await video(driver)).paused, SCREEN_WAIT, 'Space did not pause');
    const saved = (await library(driver)).progress[EPISODE_12];
    assert.ok(saved.position > 10 && saved.duration > 40, JSON.stringify(saved));
    await screenshots(driver, 'watch');

    // Closing and starting the application again, the episode resumes at the saved second.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const { dataHome, cacheHome } = app.folders;
    await app.quit({ keepFolders: true });
    app = await launchApp({ dataHome, cacheHome });
    driver = app.driver;
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    // Autoplay reports playing before the metadata (and the jump) arrive: look a second in.
    const resumed = await waitForPlayback(driver, 1, 'episode 12 did not play after the restart');
    assert.ok(
      resumed.time >= saved.position - 0.5 && resumed.time < saved.position + 5,
      `resumed at ${resumed.time}, saved ${saved.position}, stored now ${JSON.stringify((await library(driver)).progress)}`,
    );

    // Episode 10 from the series' grid beside the player: its server plays; the arrow key skips
    // to the end, and the next episode opens by itself, on its page's own player.
    await driver
      .findElement(By.css(`.watch-side .episode-grid-items a[href="/watch/${EPISODE_10}"]`))
      .click();
    await waitForPath(driver, `/watch/${EPISODE_10}`);
    const tenth = await waitForPlayback(driver, 0.5, 'episode 10 did not play', /kbp10-/);
    assert.match(tenth.src, /kbp10-720\.mp4$/);
    for (let i = 0; i < 5; i++) await keys(driver, Key.ARROW_RIGHT);
    await waitForPath(driver, `/watch/${EPISODE_11}`);
    await driver.wait(until.elementLocated(By.css('.player-box iframe')), SCREEN_WAIT);
    const after = await library(driver);
    assert.equal(after.history[0].episodeId, EPISODE_11);
    assert.ok(after.progress[EPISODE_10].position > 40, JSON.stringify(after.progress));
  } finally {
    await app.quit();
  }
});

test('failing servers show their message with a retry; the second site plays in a sandboxed frame', async () => {
  const app = await launchApp();
  try {
    const { driver, folders } = app;
    await pointSourcesAtFixtures(driver);
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    await waitForPlayback(driver, 0, 'episode 12 did not start playing');

    // A server whose answer holds no player: its message, and a retry that asks again.
    await (await chip(driver, '480p', 'mega')).click();
    const alert = await driver.wait(
      until.elementLocated(By.css('.player-box [role="alert"]')),
      SCREEN_WAIT,
    );
    assert.equal(
      await textOf(await alert.findElement(By.css('.error-notice-message'))),
      'Server ini tidak menyediakan pemutar. Coba server lain.',
    );
    await resetFixtures();
    await alert.findElement(By.xpath(".//button[contains(., 'Coba lagi')]")).click();
    await driver.wait(
      async () => (await receivedRequests()).some((r) => r.path === '/wp-admin/admin-ajax.php'),
      SCREEN_WAIT,
      'the retry did not ask the site again',
    );
    await driver.wait(until.elementLocated(By.css('.player-box [role="alert"]')), SCREEN_WAIT);

    // A server whose video file is gone: one silent new resolution gives the same address, so
    // the failure is shown with its retry instead of a dead player.
    await (await chip(driver, '480p', 'filedon')).click();
    const dead = await driver.wait(
      until.elementLocated(By.css('.player-box [role="alert"] .error-notice-message')),
      SCREEN_WAIT,
    );
    await driver.wait(
      async () =>
        (await textOf(dead)) === 'Video tidak bisa diputar. Coba lagi atau pilih server lain.',
      SCREEN_WAIT,
    );

    // The copy on the second site: its first player's host is unreachable here, its third is a
    // player page on another host, which plays inside the sandboxed frame and can do no more.
    await (await chip(driver, 'Cadangan', 'oploverz')).click();
    await driver.wait(
      until.elementLocated(By.xpath("//p[contains(., 'Diputar dari oploverz: ')]")),
      SCREEN_WAIT,
    );
    const mirrors = await driver.findElements(By.css('.is-fallback button.chip'));
    assert.deepEqual(await Promise.all(mirrors.map(textOf)), [
      'mega.nz',
      'filedon.co',
      new URL(JSON.parse(process.env.SORVANI_FIXTURES).origins.oploverz).hostname,
    ]);
    await mirrors[2].click();
    const frame = await driver.wait(
      until.elementLocated(By.css('.player-box iframe[src$="/player/kbp12-cadangan"]')),
      SCREEN_WAIT,
    );
    assert.equal(
      await frame.getAttribute('sandbox'),
      'allow-scripts allow-same-origin allow-presentation allow-forms',
    );
    assert.equal(
      await frame.getAttribute('allow'),
      'autoplay; fullscreen; encrypted-media; picture-in-picture',
    );
    await screenshots(driver, 'watch-fallback');

    await driver.switchTo().frame(frame);
    let framed;
    await driver.wait(
      async () => {
        framed = await driver.executeScript(
          "const v = document.getElementById('video'); " +
            'return { time: v.currentTime, paused: v.paused, ready: v.readyState, error: v.error && v.error.code };',
        );
        return framed.time > 0.5 && !framed.paused;
      },
      PLAYBACK_WAIT,
      { toString: () => `the embedded player did not play: ${JSON.stringify(framed)}` },
    );
    const report = await driver.wait(async () => {
      const seen = await driver.executeScript(
        "return Object.assign({}, document.getElementById('laporan').dataset)",
      );
      return seen.host ? seen : null;
    }, SCREEN_WAIT);
    await driver.switchTo().defaultContent();
    assert.match(report.popup, /^blocked/);
    assert.doesNotMatch(report.host, /status 200/);
    assert.equal(existsSync(WATCHLIST(folders.dataHome)), false);
    assert.equal(new URL(await driver.getCurrentUrl()).pathname, `/watch/${EPISODE_12}`);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
  } finally {
    await app.quit();
  }
});

/** The role and accessible name of each of the player's own controls, as a screen reader has them. */
async function controlNames(driver) {
  const controls = await driver.findElements(
    By.css('.player-controls button, .player-controls input'),
  );
  return Promise.all(
    controls.map(async (control) => [
      await control.getAriaRole(),
      await control.getAccessibleName(),
    ]),
  );
}

/** The player's own control that a screen reader names `name`, once there is one. */
function control(driver, name) {
  return driver.wait(
    async () => {
      for (const candidate of await driver.findElements(
        By.css('.player-controls button, .player-controls input'),
      )) {
        if ((await candidate.getAccessibleName()) === name) return candidate;
      }
      return null;
    },
    SCREEN_WAIT,
    `no player control named ${name}`,
  );
}

const fullscreen = (driver) =>
  driver.executeScript(`
    const element = document.fullscreenElement;
    return element && { box: element.classList.contains('player-box'),
                        width: element.getBoundingClientRect().width, screen: window.innerWidth,
                        radius: getComputedStyle(element).borderRadius };
  `);

test("the player's own controls: a name for each, their keys, speed and full screen; a frame that shows no player points to the other servers", async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await pointSourcesAtFixtures(driver);
    await driver.get(`${EMBEDDED_ORIGIN}/watch/${EPISODE_12}`);
    await waitForPlayback(driver, 0.5, 'episode 12 did not start playing');
    assert.deepEqual(await controlNames(driver), [
      ['slider', 'Posisi'],
      ['button', 'Jeda'],
      ['button', 'Bisukan'],
      ['slider', 'Volume'],
      ['button', 'Kecepatan 1×'],
      ['button', 'Kualitas 720p'],
      ['button', 'Pintasan papan ketik'],
      ['button', 'Layar penuh'],
    ]);
    assert.equal(
      await driver.findElement(By.css('.player-box video')).getAttribute('controls'),
      null,
    );

    // Play and pause by the button, then by Space on it: once each, the page's Space never too.
    await (await control(driver, 'Jeda')).click();
    await driver.wait(
      async () => (await video(driver)).paused,
      SCREEN_WAIT,
      'the button did not pause',
    );
    const play = await control(driver, 'Putar');
    await play.sendKeys(Key.SPACE);
    await waitForPlayback(driver, 0, 'Space on the play button did not play');
    assert.equal(await play.getAccessibleName(), 'Jeda');
    await play.sendKeys(Key.SPACE);
    await driver.wait(async () => (await video(driver)).paused, SCREEN_WAIT, 'Space did not pause');
    assert.equal(await play.getAccessibleName(), 'Putar');

    // The position slider's arrows move the video 10 s, once per key.
    const position = await control(driver, 'Posisi');
    const before = (await video(driver)).time;
    await position.sendKeys(Key.ARROW_RIGHT);
    const forward = (await video(driver)).time;
    assert.ok(Math.abs(forward - before - 10) < 0.5, `from ${before} to ${forward}`);
    assert.match(await position.getAttribute('aria-valuetext'), /^0:1\d dari 0:\d\d$/);
    await position.sendKeys(Key.ARROW_LEFT);
    const back = (await video(driver)).time;
    assert.ok(Math.abs(back - before) < 0.5, `from ${forward} back to ${back}`);

    // Speed from its menu.
    await (await control(driver, 'Kecepatan 1×')).click();
    const menu = await driver.wait(until.elementLocated(By.css('[role="menu"]')), SCREEN_WAIT);
    assert.equal(await menu.getAccessibleName(), 'Kecepatan');
    const speeds = await menu.findElements(By.css('[role="menuitemradio"]'));
    assert.deepEqual(await Promise.all(speeds.map(textOf)), [
      '0,5×',
      '0,75×',
      '1×',
      '1,25×',
      '1,5×',
      '2×',
    ]);
    await speeds[4].click();
    assert.equal(
      await driver.executeScript("return document.querySelector('.player-box video').playbackRate"),
      1.5,
    );
    assert.equal(await (await control(driver, 'Kecepatan 1,5×')).getAriaRole(), 'button');
    assert.equal((await driver.findElements(By.css('[role="menu"]'))).length, 0);

    // The shortcut list on the ? button, also the box's description.
    await (await control(driver, 'Pintasan papan ketik')).click();
    const help = await driver.wait(until.elementLocated(By.css('.player-help')), SCREEN_WAIT);
    assert.match(await textOf(help), /^Pintasan papan ketik.*Spasi.*putar\/jeda/);
    await screenshots(driver, 'player-controls');
    await keys(driver, Key.ESCAPE);
    await driver.wait(
      async () => (await driver.findElements(By.css('.player-help'))).length === 0,
      SCREEN_WAIT,
      'Escape did not close the shortcut list',
    );

    // Full screen by its button, back with Escape; again, and back with the button.
    await (await control(driver, 'Layar penuh')).click();
    let filled;
    await driver.wait(
      async () => (filled = await fullscreen(driver)),
      SCREEN_WAIT,
      'no full screen',
    );
    assert.deepEqual([filled.box, filled.width, filled.radius], [true, filled.screen, '0px']);
    writeFileSync('build/artifacts/player-fullscreen.png', await driver.takeScreenshot(), 'base64');
    assert.ok(await control(driver, 'Keluar dari layar penuh'));
    await keys(driver, Key.ESCAPE);
    await driver.wait(
      async () => !(await fullscreen(driver)),
      SCREEN_WAIT,
      'Escape kept full screen',
    );
    await (await control(driver, 'Layar penuh')).click();
    await driver.wait(async () => await fullscreen(driver), SCREEN_WAIT, 'no full screen again');
    await (await control(driver, 'Keluar dari layar penuh')).click();
    await driver.wait(
      async () => !(await fullscreen(driver)),
      SCREEN_WAIT,
      'the button kept full screen',
    );

    // Another quality of the same server, as its chip would choose it.
    await (await control(driver, 'Kualitas 720p')).click();
    const qualities = await driver.wait(until.elementLocated(By.css('[role="menu"]')), SCREEN_WAIT);
    const items = await qualities.findElements(By.css('[role="menuitemradio"]'));
    assert.deepEqual(await Promise.all(items.map(textOf)), ['360p', '480p', '720p']);
    assert.equal(await items[2].getAttribute('aria-checked'), 'true');
    await items[1].click();
    await driver.wait(
      async () =>
        (await (await chip(driver, '480p', 'filedon')).getAttribute('aria-pressed')) === 'true',
      SCREEN_WAIT,
      'the quality menu did not choose the 480p server',
    );

    // The second site's first mirror is a host that cannot be reached: its frame shows no player,
    // and the line under the box points to the other servers.
    await (await chip(driver, 'Cadangan', 'oploverz')).click();
    await driver.wait(
      until.elementLocated(By.css('.player-box iframe[src^="https://mega.nz/"]')),
      SCREEN_WAIT,
    );
    const hint = await driver.wait(
      until.elementLocated(By.css('.player-note .player-hint')),
      SCREEN_WAIT,
    );
    assert.equal(await textOf(hint), 'Pemutar tidak tampil? Coba server lain.');
    assert.equal(
      await textOf(await driver.findElement(By.css('.player-box [role="status"]'))),
      'Memuat pemutar…',
    );
    await screenshots(driver, 'player-embed-hint');

    // The third mirror's page loads: the loading text goes, the pointer to other servers stays.
    await (await driver.findElements(By.css('.is-fallback button.chip')))[2].click();
    await driver.wait(
      async () =>
        (await driver.findElements(By.css('.player-box [role="status"]'))).length === 0 &&
        (await driver.findElements(By.css('.player-box iframe[src$="/player/kbp12-cadangan"]')))
          .length === 1,
      SCREEN_WAIT,
      'the loaded player page still said it was loading',
    );
    assert.equal(
      await textOf(await driver.findElement(By.css('.player-note .player-hint'))),
      'Pemutar tidak tampil? Coba server lain.',
    );
  } finally {
    await app.quit();
  }
});

test('a movie shows its facts first and plays once asked', async () => {
  const app = await launchApp();
  try {
    const { driver } = app;
    await pointSourcesAtFixtures(driver);
    await driver.get(`${EMBEDDED_ORIGIN}/movie/${MOVIE}`);
    const play = await driver.wait(
      until.elementLocated(By.xpath("//button[normalize-space()='Tonton movie']")),
      SCREEN_WAIT,
    );
    assert.equal((await driver.findElements(By.css('.player-box'))).length, 0);
    await screenshots(driver, 'movie');
    await play.click();
    const started = await waitForPlayback(driver, 1, 'the movie did not play');
    assert.match(started.src, /kbp12-720\.mp4$/);
    assert.equal(
      (await driver.findElements(By.xpath("//button[contains(., 'Tonton')]"))).length,
      0,
    );
    // Mirrors on one host are told apart by a number.
    const mirrors = await driver.findElements(By.css('.movie-mirrors button.chip'));
    assert.deepEqual(await Promise.all(mirrors.map(textOf)), [
      'filedon.co',
      'filedon.co 2',
      'filedon.co 3',
      'blogger.com',
      'mega.nz',
    ]);
    const [entry] = (await library(driver)).history;
    assert.deepEqual(
      [entry.animeId, entry.episodeId, entry.episodeTitle],
      [`oploverz:${MOVIE}`, `oploverz:${MOVIE}`, 'Movie'],
    );
    await screenshots(driver, 'movie-playing');

    await driver.navigate().refresh();
    await driver.wait(
      until.elementLocated(By.xpath("//button[normalize-space()='Tonton lagi']")),
      SCREEN_WAIT,
    );
  } finally {
    await app.quit();
  }
});
