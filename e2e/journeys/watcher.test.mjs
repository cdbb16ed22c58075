// The new-release watcher in the real window with the real notification daemon: a favorite
// whose page lists more episodes or chapters at the next poll raises one desktop notification,
// while the window is hidden; activating it brings the window back on the title's screen, and
// the count beside "Favorit" goes once the user has seen the page. With forty favorites the
// watcher reads each page once when it comes and once per poll, and nothing more: not for a
// pull to refresh, nor for the window showing again after the pages went stale.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { EMBEDDED_ORIGIN, launchApp } from '../support/app.mjs';
import { keys, pressUntilClosed, waitForChooser } from '../support/fileChooser.mjs';
import {
  overrideFixture,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../support/fixtures.mjs';
import { click, findByText } from '../support/page.mjs';
import { pullToRefresh } from '../support/pull.mjs';
import { storedLibrary } from '../support/library.mjs';

const POLL_INTERVAL_MS = 30 * 60_000;

const x = (command, ...args) =>
  execFileSync(command, args, { env: process.env, encoding: 'utf8' }).trim();

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it gives something other than undefined, null or false. */
async function until(what, probe, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => false);
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}

/**
 * The page's clock: `__advanceClock(ms)` moves Date.now forward, so every cached page ages by
 * that much at once. Every interval of 30 minutes the page starts from now on is recorded, and
 * `__passPollInterval()` moves the clock by 30 minutes and runs each one (answering how many
 * ran). Other timers keep their own pace.
 */
const POLL_CLOCK = `
  const interval = arguments[0];
  const now = Date.now.bind(Date);
  let offset = 0;
  Date.now = () => now() + offset;
  window.__advanceClock = (ms) => { offset += ms; };
  const every = window.setInterval.bind(window);
  const stop = window.clearInterval.bind(window);
  const polls = new Map();
  window.setInterval = (callback, delay, ...rest) => {
    const id = every(callback, delay, ...rest);
    if (delay === interval) polls.set(id, callback);
    return id;
  };
  window.clearInterval = (id) => {
    polls.delete(id);
    stop(id);
  };
  window.__passPollInterval = () => {
    offset += interval;
    for (const callback of polls.values()) callback();
    return polls.size;
  };
`;

const library = (driver) => storedLibrary(driver);

const pathOf = async (driver) => new URL(await driver.getCurrentUrl()).pathname;

/**
 * The count beside "Favorit" in the side rail, with its accessible label; null when none shows.
 * The bottom tab bar of a narrow window must show the same.
 */
const railBadge = async (driver) => {
  const [rail, tabBar] = await driver.executeScript(() =>
    ['.side-rail', '.tab-bar'].map((bar) => {
      const badge = document.querySelector(`${bar} a[href="/favorites"] .new-items-badge`);
      return badge && { text: badge.textContent, label: badge.getAttribute('aria-label') };
    }),
  );
  assert.deepEqual(tabBar, rail, 'the tab bar shows the count of the side rail');
  return rail;
};

const shownWindow = () => x('xdotool', 'search', '--onlyvisible', '--name', '^Sorvani$');

const mapState = (xWindow) => /Map State: (\w+)/.exec(x('xwininfo', '-id', xWindow))[1];

/** The summary and body of the notification the daemon closed last. */
const newestInHistory = () => {
  const entries = JSON.parse(x('dunstctl', 'history')).data[0];
  const newest = entries.reduce((a, b) => (b.id.data > a.id.data ? b : a));
  return { summary: newest.summary.data, body: newest.body.data };
};

/** A copy of a fixture page with `rows` put in front of the first line that `before` matches. */
function pageWithRows(file, before, rows) {
  const page = readFileSync(file, 'utf8');
  const at = page.indexOf(before);
  assert.ok(at >= 0, `${file} has no ${before}`);
  return page.slice(0, at) + rows.join('\n') + '\n' + page.slice(at);
}

const episodeRow = (n) =>
  `<li><span> <a href="{{otakudesu}}/episode/robot-sawah-episode-${n}-sub-indo/">` +
  `Robot Sawah Episode ${n} Subtitle Indonesia</a> </span> <span class="zeebr">${n} April,2025</span></li>`;

const chapterRow = (n) =>
  `<tr><td class="judulseries"><a href="/naga-perak-chapter-${n}/"><span>Chapter ${n}</span></a></td>` +
  `<td class="tanggalseries">0${n - 10}/06/2025</td></tr>`;

/** Per kind: the title, where the library keeps it, and its page with two more items listed. */
const KINDS = [
  {
    name: 'an anime favorite: "2 episode baru", then its page clears the count',
    path: '/anime/robot-sawah-sub-indo',
    site: 'otakudesu',
    page: 'e2e/fixtures/otakudesu/anime/robot-sawah-sub-indo/index.html',
    firstRow: '<li><span> <a href="{{otakudesu}}/episode/robot-sawah-episode-2',
    newRows: [episodeRow(4), episodeRow(3)],
    list: 'favorites',
    seenKey: 'seenEpisodeCount',
    notifiedKey: 'notifiedEpisodeCount',
    counts: [2, 4],
    body: '2 episode baru sudah rilis',
  },
  {
    name: 'a manga favorite: "2 chapter baru", then its page clears the count',
    path: '/manga/naga-perak',
    site: 'komiku',
    page: 'e2e/fixtures/komiku/manga/naga-perak/index.html',
    firstRow: '<tr>\n        <td class="judulseries">',
    newRows: [chapterRow(14), chapterRow(13)],
    list: 'mangaFavorites',
    seenKey: 'seenChapterCount',
    notifiedKey: 'notifiedChapterCount',
    counts: [1, 3],
    body: '2 chapter baru sudah rilis',
  },
];

const HTML = 'text/html; charset=UTF-8';

test('new episodes and chapters of favorites are announced and open their screens', async (t) => {
  await resetFixtures();
  x('dunstctl', 'close-all');
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);

    for (const kind of KINDS) {
      await t.test(kind.name, async () => {
        const [seen, total] = kind.counts;
        const favorite = async () => (await library(driver))[kind.list][0];

        await driver.get(`${EMBEDDED_ORIGIN}${kind.path}`);
        const add = await until('the favorite button', async () => {
          const button = await driver.findElement(
            By.xpath("//button[normalize-space()='Tambah ke Favorit']"),
          );
          return (await button.isDisplayed()) && button;
        });
        await driver.executeScript(POLL_CLOCK, POLL_INTERVAL_MS);
        await add.click();
        assert.equal((await favorite())[kind.seenKey], seen, 'the listed count is kept as seen');
        assert.equal(await railBadge(driver), null, 'a new favorite has nothing new');

        // Away from the title's screen, which would take the new count as seen at once.
        await driver.findElement(By.css('.side-rail a[href="/favorites"]')).click();
        // Its address changes at once, the screen itself once rendered: until then the title's
        // screen is still there.
        await until(
          'the favorites screen',
          async () =>
            (await pathOf(driver)) === '/favorites' &&
            (await driver.findElements(By.xpath("//h1[normalize-space()='Favorit']"))).length > 0,
        );
        await overrideFixture(kind.site, `${kind.path}/`, {
          contentType: HTML,
          body: pageWithRows(kind.page, kind.firstRow, kind.newRows),
        });

        x('dunstctl', 'close-all');
        const xWindow = shownWindow();
        x('xdotool', 'windowunmap', '--sync', xWindow);
        await until(
          'the page hidden',
          async () => (await driver.executeScript('return document.visibilityState')) === 'hidden',
        );
        assert.equal(
          await driver.executeScript('return window.__passPollInterval()'),
          1,
          'the new favorite is polled every 30 minutes',
        );
        await until('the notification', async () => x('dunstctl', 'count', 'displayed') === '1');
        await pause(1000);
        assert.equal(x('dunstctl', 'count', 'displayed'), '1', 'exactly one notification');
        assert.deepEqual(await railBadge(driver), {
          text: '1',
          label: '1 favorit punya episode atau chapter baru',
        });
        const marked = await favorite();
        assert.deepEqual([marked[kind.seenKey], marked[kind.notifiedKey]], [seen, total]);

        x('dunstctl', 'action', '0');
        await until(`the screen ${kind.path}`, async () => (await pathOf(driver)) === kind.path);
        await until('the window shown again', async () => mapState(xWindow) === 'IsViewable');
        assert.equal(
          Number(x('xdotool', 'getwindowfocus')),
          Number(xWindow),
          'the window has focus',
        );
        assert.equal(await driver.executeScript('return document.visibilityState'), 'visible');
        x('dunstctl', 'close-all');
        assert.deepEqual(newestInHistory(), { summary: marked.title, body: kind.body });

        await until('the count gone', async () => (await railBadge(driver)) === null);
        assert.equal((await favorite())[kind.seenKey], total);
      });
    }
  } finally {
    await app.quit();
    await resetFixtures();
  }
});

const FAVORITES = 40;
const favoriteIds = Array.from(
  { length: FAVORITES },
  (_, i) => `judul-${String(i + 1).padStart(2, '0')}-sub-indo`,
);

/** How many times the anime site was asked for one of the forty favorites' pages. */
const detailReads = async () =>
  (await receivedRequests()).filter(
    ({ site, path }) => site === 'otakudesu' && /^\/anime\/judul-\d+-sub-indo\/$/.test(path),
  ).length;

/** The reads so far, once they reach `least` and then a while has passed without more. */
async function settledReads(least) {
  let reads;
  await until(`${least} reads`, async () => (reads = await detailReads()) >= least, 30_000).catch(
    (error) => {
      throw new Error(`${error.message}: ${reads} reads`);
    },
  );
  await pause(3000);
  return detailReads();
}

test('forty favorites: one read each when they come and at each poll, none for a pull or a refocus', async () => {
  await resetFixtures();
  const page = readFileSync(KINDS[0].page, 'utf8');
  for (const id of favoriteIds) {
    await overrideFixture('otakudesu', `/anime/${id}/`, { contentType: HTML, body: page });
  }
  const folder = mkdtempSync(join(tmpdir(), 'sorvani-watcher-'));
  const backup = join(folder, 'empat-puluh-favorit.json');
  writeFileSync(
    backup,
    JSON.stringify({
      version: 1,
      history: [],
      favorites: favoriteIds.map((animeId, i) => ({
        animeId,
        title: `Judul ${i + 1}`,
        addedAt: i + 1,
        seenEpisodeCount: 2,
      })),
    }),
  );
  const app = await launchApp();
  const { driver } = app;
  try {
    await pointSourcesAtFixtures(driver);
    await driver.manage().window().setRect({ width: 1100, height: 700 });
    await click(driver, '.side-rail a', 'Pengaturan');
    await findByText(driver, 'h1', 'Pengaturan');
    // The clock goes in before the favorites come, so it records their polls: they come from a
    // backup, as a user restores one, since favorites stored before the start would be polled
    // by timers set before the clock.
    await driver.executeScript(POLL_CLOCK, POLL_INTERVAL_MS);

    await click(driver, '.settings-panel button', 'Impor backup');
    const chooser = await waitForChooser();
    keys(chooser, ['key', 'ctrl+l'], ['type', backup]);
    await pressUntilClosed(chooser, 'Return');
    await findByText(
      driver,
      '.settings-message',
      `Backup digabung: 0 riwayat dan ${FAVORITES} favorit dari file.`,
    );
    const reads = { arrived: await settledReads(FAVORITES) };

    await pullToRefresh(driver);
    reads.pulled = await settledReads(FAVORITES);

    // Past the pages' freshness, short of the next poll.
    await driver.executeScript('window.__advanceClock(arguments[0])', POLL_INTERVAL_MS / 2);
    const xWindow = shownWindow();
    const visibility = () => driver.executeScript('return document.visibilityState');
    x('xdotool', 'windowunmap', '--sync', xWindow);
    await until('the page hidden', async () => (await visibility()) === 'hidden');
    x('xdotool', 'windowmap', '--sync', xWindow);
    await until('the page shown', async () => (await visibility()) === 'visible');
    reads.refocused = await settledReads(FAVORITES);

    reads.polls = await driver.executeScript('return window.__passPollInterval()');
    reads.polled = await settledReads(2 * FAVORITES);
    assert.deepEqual(
      reads,
      {
        arrived: FAVORITES,
        pulled: FAVORITES,
        refocused: FAVORITES,
        polls: FAVORITES,
        polled: 2 * FAVORITES,
      },
      'detail reads in all: when the favorites came, after a pull to refresh on the settings ' +
        "screen, after the window was hidden and shown again past the pages' freshness; the " +
        'polls that ran, and the reads after them',
    );
  } finally {
    await app.quit();
    await resetFixtures();
    rmSync(folder, { recursive: true, force: true });
  }
});
