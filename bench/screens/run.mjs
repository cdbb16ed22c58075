// The screens in the real window over the fixture sites. First, as each screen marks it in the
// page's performance timeline: the time from a navigation to its data's arrival and to the first
// paint of the content that shows it, for the home screen, a detail, the schedule, a manga
// detail, a chapter's first page and a history of 1,000 rows; in a window drawn as the product
// draws it (without compositing where only software renders) and in a window with WebKit's default
// compositing, the one WebDriver's screenshots need. Then the home screen alone: which pages it
// asks the sites for (the fixture server's request log), and the time from a navigation to its
// last poster row seen drawn from outside, against the time of the same pages fetched and parsed
// through the same bridge by the engine alone, and against a route change to a screen that reads
// nothing (what the frame itself costs). Prints medians of 5 rounds and the differences.
import { By } from 'selenium-webdriver';
import { launchApp } from '../../e2e/support/app.mjs';
import {
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../../e2e/support/fixtures.mjs';
import { withEngine } from '../../e2e/support/probe.mjs';
import { startFixtureDesktop } from '../fixtureDesktop.mjs';
import { machineLoad } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const ROUNDS = 5;
const GOAL_MS = 100;

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

/**
 * Opens the home screen from the side rail and answers the milliseconds until both poster rows
 * (the top ten and the browser's grid) are filled, nothing on the screen is a placeholder any
 * more, and a frame has been drawn after that.
 */
const HOME_DRAWN = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  document.querySelector('.side-rail a[href="/"]').click();
  const filled = () => {
    const main = document.querySelector('main');
    return main.querySelectorAll('.top-ten .anime-card').length > 0 &&
      main.querySelectorAll('.paged-grid-items .anime-card').length > 0 &&
      main.querySelector('.skeleton') === null;
  };
  const check = () => {
    if (!filled()) return requestAnimationFrame(check);
    requestAnimationFrame(() => done(performance.now() - start));
  };
  requestAnimationFrame(check);
`;

/** A route change to the not-found screen, which reads nothing, until it is drawn. */
const EMPTY_DRAWN = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  history.pushState(null, '', '/tolok-ukur-kosong');
  dispatchEvent(new PopStateEvent('popstate'));
  const check = () => {
    if (document.querySelector('main h1')?.textContent !== 'Halaman tidak ditemukan') {
      return requestAnimationFrame(check);
    }
    requestAnimationFrame(() => done(performance.now() - start));
  };
  requestAnimationFrame(check);
`;

/** The same pages the home screen reads, fetched and parsed by the engine through the bridge. */
const ENGINE_ALONE = `
  probe.registry.loadSourceRegistry();
  const { otakudesu } = probe;
  const start = performance.now();
  const lists = Promise.all([otakudesu.fetchGenres(), otakudesu.fetchAnimeList('ongoing', 1)]);
  const home = await otakudesu.fetchHome();
  const homeMs = performance.now() - start;
  const ids = [...new Set([...home.ongoing, ...home.completed].map((anime) => anime.id))];
  await Promise.all([lists, ...ids.map((id) => otakudesu.fetchAnimeDetail(id))]);
  return { homeMs, allMs: performance.now() - start };
`;

const HISTORY_ROWS = 1000;

/**
 * The screens measured, each with the address that opens it and the marks that it writes; a
 * screen with `backdrop` is timed also until its header's blurred picture is drawn.
 */
const SCREENS = [
  { name: 'home', path: '/', marks: ['home.top-ten', 'home.browser'] },
  {
    name: 'detail',
    path: '/anime/ksatria-bulan-perak-sub-indo',
    marks: ['detail'],
    backdrop: true,
  },
  { name: 'schedule', path: '/schedule', marks: ['schedule'] },
  { name: 'manga detail', path: '/manga/kota-awan', marks: ['manga-detail'], backdrop: true },
  { name: 'reader first page', path: '/read/kota-awan-chapter-39', marks: ['reader.first-page'] },
  { name: `history, ${HISTORY_ROWS} rows`, path: '/history', marks: ['history'] },
];

/** A library whose history holds `HISTORY_ROWS` series, newest first. */
function longHistory(posterOrigin) {
  const now = Date.now();
  const history = Array.from({ length: HISTORY_ROWS }, (_, index) => ({
    animeId: `seri-${index}`,
    animeTitle: `Seri ${index}`,
    posterUrl: `${posterOrigin}/wp-content/uploads/2025/04/poster-biru.png`,
    episodeId: `seri-${index}-episode-1`,
    episodeTitle: 'Episode 1',
    watchedAt: now - index * 60_000,
  }));
  return {
    version: 1,
    history,
    favorites: [],
    watchedEpisodeIds: [],
    progress: {},
    preferredQuality: null,
    reading: [],
    readChapterIds: [],
    mangaFavorites: [],
  };
}

/**
 * Opens `path` by a route change and waits until every one of `marks` has been drawn, and with
 * `backdrop` until the header's blurred picture has loaded and a frame has been painted after
 * that; answers the milliseconds from the route change to the last data's arrival, to the last
 * drawing and to the backdrop's.
 */
const SCREEN_MARKS = `
  const [path, marks, backdrop, done] = arguments;
  performance.clearMarks();
  const start = performance.now();
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
  const last = (moment) => Math.max(...marks.map((screen) =>
    performance.getEntriesByName('screen:' + screen + ':' + moment, 'mark')[0]?.startTime ?? NaN));
  const backdropDrawn = (answer) => {
    const picture = document.querySelector('.hero-backdrop-layer img');
    if (!picture?.complete) return setTimeout(() => backdropDrawn(answer), 5);
    requestAnimationFrame(() => requestAnimationFrame(() =>
      done({ ...answer, backdrop: performance.now() - start })));
  };
  const check = () => {
    const drawn = last('drawn');
    if (Number.isNaN(drawn)) return setTimeout(check, 20);
    const answer = { data: last('data') - start, drawn: drawn - start };
    if (backdrop) backdropDrawn(answer);
    else done(answer);
  };
  check();
`;

/**
 * Every screen of SCREENS measured ROUNDS times from a fresh page (an empty query cache), after
 * one untimed visit of each; answers the medians of each screen's data, drawn and drawn − data.
 */
async function screenTimes(env, server, label) {
  const app = await launchApp({ env });
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 60_000 });
    await driver.executeScript(
      (library) => localStorage.setItem('tayora:library', library),
      JSON.stringify(longHistory(server.origins.otakudesu)),
    );
    await pointSourcesAtFixtures(driver);
    const times = {};
    for (const screen of SCREENS) {
      await freshPageAway(driver);
      await driver.executeAsyncScript(SCREEN_MARKS, screen.path, screen.marks, !!screen.backdrop);
      const rounds = [];
      for (let round = 0; round < ROUNDS; round++) {
        await freshPageAway(driver);
        await resetFixtures();
        rounds.push(
          await driver.executeAsyncScript(
            SCREEN_MARKS,
            screen.path,
            screen.marks,
            !!screen.backdrop,
          ),
        );
      }
      const data = median(rounds.map((r) => r.data));
      const drawn = median(rounds.map((r) => r.drawn));
      const gap = median(rounds.map((r) => r.drawn - r.data));
      times[screen.name] = { data, drawn, gap };
      const backdrop = screen.backdrop
        ? `; its backdrop drawn − data ${ms(median(rounds.map((r) => r.backdrop - r.data)))}`
        : '';
      console.log(
        `  ${label}: ${screen.name}: data ${ms(data)}, drawn ${ms(drawn)}, drawn − data ` +
          `${ms(gap)}${backdrop} (median of ${ROUNDS}; rounds ${rounds
            .map((r) => (r.drawn - r.data).toFixed(0))
            .join(', ')}; load ${machineLoad()})`,
      );
    }
    return times;
  } finally {
    await app.quit();
  }
}

async function otakudesuPaths() {
  return (await receivedRequests())
    .filter((request) => request.site === 'otakudesu')
    .map((request) => request.path);
}

/** Reloads the page at /settings, so the next visit home starts with an empty cache. */
async function freshPageAway(driver) {
  await driver.executeScript("history.replaceState(null, '', '/settings')");
  await driver.navigate().refresh();
  await driver.wait(async () => (await driver.findElements(By.css('.side-rail'))).length > 0);
}

const fixtures = await startFixtureDesktop({ chapterPages: true });
const { server } = fixtures;
let app;
let failed = false;
try {
  const product = await screenTimes(fixtures.productEnv, server, "product's drawing");
  const driven = await screenTimes(fixtures.env, server, "WebDriver's default drawing");
  for (const screen of SCREENS) {
    const ours = product[screen.name];
    const theirs = driven[screen.name];
    console.log(
      `${screen.name}: data ${ms(ours.data)}, drawn ${ms(ours.drawn)}, drawn − data ` +
        `${ms(ours.gap)} (goal ≤ ${GOAL_MS} ms); with WebDriver's default drawing ` +
        `${ms(theirs.gap)}`,
    );
    recordFigure({
      bench: 'screens',
      figure: `${screen.name}: drawn − data`,
      value: ours.gap,
      unit: 'ms',
      baseline: { name: "WebDriver's drawing", value: theirs.gap },
      maxValue: GOAL_MS,
    });
  }

  app = await launchApp({ env: fixtures.env });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 60_000 });
  await pointSourcesAtFixtures(driver);

  // One untimed visit first: the page's first run of the screens is colder code.
  await freshPageAway(driver);
  await driver.executeAsyncScript(HOME_DRAWN);

  const screen = [];
  const empty = [];
  const engineHome = [];
  const engineAll = [];
  let requests;
  for (let round = 1; round <= ROUNDS; round++) {
    await freshPageAway(driver);
    await resetFixtures();
    screen.push(await driver.executeAsyncScript(HOME_DRAWN));
    requests ??= await otakudesuPaths();
    await freshPageAway(driver);
    empty.push(await driver.executeAsyncScript(EMPTY_DRAWN));

    await resetFixtures();
    const alone = await withEngine(driver, ENGINE_ALONE);
    engineHome.push(alone.homeMs);
    engineAll.push(alone.allMs);
    console.log(
      `  round ${round}: screen ${ms(screen.at(-1))}, empty screen ${ms(empty.at(-1))}, ` +
        `engine: front page ${ms(alone.homeMs)}, all its pages ${ms(alone.allMs)}`,
    );
  }

  const details = requests.filter((path) => path.startsWith('/anime/'));
  const front = requests.filter((path) => path === '/');
  const others = requests.filter((path) => path !== '/' && !path.startsWith('/anime/'));
  const duplicates = requests.length - new Set(requests).size;
  console.log(
    `requests of one visit home: ${front.length} front page + ${details.length} detail pages ` +
      `(one per title of the front page) = ${front.length + details.length}; the browser adds ` +
      `${others.length} (${others.join(', ')}); duplicates ${duplicates}`,
  );
  failed ||= front.length !== 1 || duplicates !== 0;

  await driver.executeAsyncScript(HOME_DRAWN);
  await resetFixtures();
  await driver.findElement(By.css('.top-ten a')).click();
  await driver.wait(async () => (await driver.getCurrentUrl()).includes('/anime/'), 5000);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const afterOpening = await otakudesuPaths();
  const detailReads = afterOpening.filter((path) => path.startsWith('/anime/'));
  const otherReads = afterOpening.filter((path) => !path.startsWith('/anime/'));
  console.log(
    `requests on opening a top-ten title: ${detailReads.length} detail pages; its ` +
      `related-titles search adds ${otherReads.length} (${otherReads.join(', ')})`,
  );
  failed ||= detailReads.length !== 0;

  const [drawn, bare, home, all] = [screen, empty, engineHome, engineAll].map(median);
  console.log(
    `navigation to the last poster row drawn, median of ${ROUNDS}: ${ms(drawn)}; ` +
      `a screen that reads nothing ${ms(bare)}; engine alone: front page ${ms(home)}, front ` +
      `page then its ${details.length} details with the browser's lists ${ms(all)}`,
  );
  console.log(
    `  the screen adds ${ms(drawn - all)} over its data, seen from outside in WebDriver's ` +
      `default drawing; ${ms(drawn - home)} over the front page alone`,
  );
} finally {
  await app?.quit();
  await fixtures.stop();
}
process.exit(failed ? 1 : 0);
