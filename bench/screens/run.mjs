// The home screen in the real window over the fixture sites: which pages it asks the sites for
// (the fixture server's request log), and the time from a navigation to its last poster row
// drawn, against the time of the same pages fetched and parsed through the same bridge by the
// engine alone, and against a route change to a screen that reads nothing (what the frame itself
// costs). Prints medians of 5 rounds and the differences.
import { By } from 'selenium-webdriver';
import { launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import {
  COMPILED_IN_HOSTS,
  pointSourcesAtFixtures,
  receivedRequests,
  resetFixtures,
} from '../../e2e/support/fixtures.mjs';
import { withEngine } from '../../e2e/support/probe.mjs';
import { enterSandbox, prepareSandbox } from '../../e2e/support/sandbox.mjs';
import { startFixtureServer } from '../../e2e/fixtures/server.mjs';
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

enterSandbox({ network: true });
const desktop = await startDesktop();
const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
const cleanUp = prepareSandbox(server.caFile);
process.env.SORVANI_FIXTURES = JSON.stringify({
  origins: server.origins,
  caFile: server.caFile,
  controlUrl: server.controlUrl,
});
let app;
let failed = false;
try {
  app = await launchApp({ env: { ...desktop.env, SSL_CERT_FILE: server.caFile } });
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
  recordFigure({
    bench: 'screens',
    figure: 'home drawn, over the time of its data',
    value: drawn - all,
    unit: 'ms',
    maxValue: GOAL_MS,
  });
  console.log(
    `  the screen adds ${ms(drawn - all)} over its data (goal ≤ ${GOAL_MS} ms); ` +
      `${ms(drawn - home)} over the front page alone`,
  );
} finally {
  await app?.quit();
  await server.stop();
  await desktop.stop();
  cleanUp();
}
process.exit(failed ? 1 : 0);
