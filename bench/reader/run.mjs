// A long chapter in the real window: 300 page images of the fixture manga site, scrolled from
// the first page to the last at a steady pace. Prints the process tree's PSS with the window idle
// on the manga home, with the chapter open, at its peak while scrolling, at rest on the last
// page, and after leaving the reader; and the share of frames over 16.7 ms while scrolling,
// against the same scroll over an empty strip of the same height in the same window.
import { readFileSync } from 'node:fs';
import { launchApp } from '../../e2e/support/app.mjs';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { COMPILED_IN_HOSTS } from '../../e2e/support/fixtures.mjs';
import { enterSandbox, prepareSandbox } from '../../e2e/support/sandbox.mjs';
import { makeChapterPages, LONG_CHAPTER } from '../../e2e/fixtures/komiku/_chapter-pages.mjs';
import { startFixtureServer } from '../../e2e/fixtures/server.mjs';
import { childrenOf, hostProcesses } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

/** Scrolling pace, in pixels per second of the page's own clock. */
const PACE = 4000;
/** Rest before a memory reading, so the web process settles (decoding, collection). */
const REST_MS = 4000;
const SAMPLE_MS = 250;
const FRAME_BUDGET_MS = 1000 / 60;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

/** The application's process tree: the executable this run's driver started, and its helpers. */
function appProcesses() {
  return hostProcesses().flatMap((pid) => [pid, ...childrenOf(pid)]);
}

/** PSS in KiB of each of the application's processes, by program name. */
function pssByProcess() {
  const found = {};
  for (const pid of appProcesses()) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      found[name] = (found[name] ?? 0) + Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return found;
}

const pssKiB = () => Object.values(pssByProcess()).reduce((a, b) => a + b, 0);
const breakdown = () =>
  Object.entries(pssByProcess())
    .map(([name, kib]) => `${name} ${mib(kib)}`)
    .join(', ');

async function restingPss() {
  await pause(REST_MS);
  return pssKiB();
}

/** Pieces the scroll is cut into; the memory is read between them too. */
const LEGS = 20;

/**
 * Scrolls the frame's scroll area at PACE down to the given share of its height, in the page,
 * never more than a screen per frame (so every page passes through the view however slow the
 * frames), and answers every frame's length in milliseconds.
 */
const SCROLL_SCRIPT = `
  const [pace, share, done] = arguments;
  const area = document.querySelector('main');
  const frames = [];
  let last = null;
  const end = () => share >= 1
    ? area.scrollHeight - area.clientHeight - 1
    : share * (area.scrollHeight - area.clientHeight);
  const step = (now) => {
    if (last !== null) {
      frames.push(now - last);
      area.scrollTop += Math.min(((now - last) / 1000) * pace, area.clientHeight);
    }
    last = now;
    if (area.scrollTop >= end()) done(frames);
    else requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

/** Scrolls through while sampling PSS; answers the peak and the PSS at each quarter read. */
async function scrollThrough(driver) {
  await driver.executeScript("document.querySelector('main').scrollTop = 0");
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peak = Math.max(peak, pssKiB());
      await pause(SAMPLE_MS);
    }
  })();
  const frames = [];
  const quarters = [];
  for (let leg = 1; leg <= LEGS; leg++) {
    frames.push(...(await driver.executeAsyncScript(SCROLL_SCRIPT, PACE, leg / LEGS)));
    if (leg % (LEGS / 4) === 0) quarters.push(pssKiB());
  }
  sampling = false;
  await sampler;
  const slow = frames.filter((length) => length > FRAME_BUDGET_MS).length;
  return { peak, quarters, frames: frames.length, slowShare: slow / frames.length };
}

const heightOf = (driver) =>
  driver.executeScript("return document.querySelector('main').scrollHeight");

async function openPath(driver, path) {
  await driver.executeScript(
    `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`,
    path,
  );
}

async function waitFor(driver, script, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await driver.executeScript(script))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(200);
  }
}

enterSandbox({ network: true });
await makeChapterPages();
const desktop = await startDesktop();
const server = await startFixtureServer({ virtualHosts: COMPILED_IN_HOSTS });
const cleanUp = prepareSandbox(server.caFile);
let app;
try {
  app = await launchApp({ env: { ...desktop.env, SSL_CERT_FILE: server.caFile } });
  const { driver } = app;
  await driver.manage().window().setRect({ width: 1100, height: 700 });
  await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
  await driver.executeScript(
    (entries) => {
      for (const [key, origin] of entries) localStorage.setItem(`tayora:${key}-domain`, origin);
    },
    ['komiku', 'komikuApi'].map((key) => [key, server.origins[key]]),
  );
  await driver.navigate().refresh();

  await openPath(driver, '/manga');
  await waitFor(driver, "return !!document.querySelector('.paged-grid .anime-card')", 'the home');
  const idle = await restingPss();
  const idleBreakdown = breakdown();

  // The floor: the same scroll over an empty strip as tall as the chapter, in this window.
  await openPath(driver, `/read/${LONG_CHAPTER.id}`);
  await waitFor(
    driver,
    `return document.querySelectorAll('[data-page-index]').length === ${LONG_CHAPTER.pages}`,
    'the chapter',
  );
  const before = await restingPss();
  const chapterHeight = await heightOf(driver);

  const reading = await scrollThrough(driver);
  const end = await restingPss();
  const endBreakdown = breakdown();
  const endHeight = await heightOf(driver);

  await openPath(driver, '/manga');
  await waitFor(driver, "return !!document.querySelector('.paged-grid .anime-card')", 'the home');
  const after = await restingPss();

  await driver.executeScript(
    `const strip = document.createElement('div');
     strip.style.height = arguments[0] + 'px';
     document.querySelector('.app-content').append(strip);`,
    endHeight,
  );
  const empty = await scrollThrough(driver);

  console.log(
    `chapter: ${LONG_CHAPTER.pages} pages, ${chapterHeight} px tall while loading, ${endHeight} px once read; pace ${PACE} px/s`,
  );
  console.log(`PSS idle on the manga home:     ${mib(idle)}`);
  console.log(
    `PSS with the chapter open:      ${mib(before)}  (${(before / idle).toFixed(2)}× idle)`,
  );
  console.log(
    `PSS peak while scrolling:       ${mib(reading.peak)}  (${(reading.peak / idle).toFixed(2)}× idle; goal ≤ 1.5×)`,
  );
  console.log(
    `PSS after a quarter, half, three quarters, all of the chapter: ${reading.quarters.map(mib).join(', ')}`,
  );
  recordFigure({
    bench: 'reader',
    figure: 'PSS peak while scrolling a long chapter',
    value: reading.peak / 1024,
    unit: 'MiB',
    baseline: { name: 'idle on the manga home', value: idle / 1024 },
    maxRatio: 1.5,
  });
  console.log(`PSS at rest on the last page:   ${mib(end)}  (${(end / idle).toFixed(2)}× idle)`);
  console.log(`  by process, idle: ${idleBreakdown}`);
  console.log(`  by process, at rest on the last page: ${endBreakdown}`);
  console.log(
    `PSS after leaving the reader:   ${mib(after)}  (${(after / idle).toFixed(2)}× idle)`,
  );
  console.log(
    `frames over 16.7 ms: reader ${(reading.slowShare * 100).toFixed(1)} % of ${reading.frames}, empty strip ${(empty.slowShare * 100).toFixed(1)} % of ${empty.frames}, ratio ${(reading.slowShare / Math.max(empty.slowShare, 1e-9)).toFixed(2)}`,
  );
} finally {
  await app?.quit();
  await server.stop();
  await desktop.stop();
  cleanUp();
}
