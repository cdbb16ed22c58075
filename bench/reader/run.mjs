// A long chapter in the real window: 300 page images of the fixture manga site, read from the
// first page to the last at a steady pace in each of the reader's layouts, each in a fresh start
// of the application. Prints the process tree's PSS with the window idle on the manga home, with
// the chapter open, at its peak while reading, at rest on the last page, and after leaving the
// reader. The strip is scrolled as the reader ships it (a picture far from the view is given up
// for a box of its size) and with `content-visibility: auto` and an intrinsic size added to its
// pages by this benchmark; the paged layouts are turned by the keys. For
// the strip it also prints the share of frames over 16.7 ms while scrolling, against the same
// scroll over an empty strip of the same height in the same window.
import { launchApp } from '../../e2e/support/app.mjs';
import { LONG_CHAPTER } from '../../e2e/fixtures/komiku/_chapter-pages.mjs';
import { startFixtureDesktop } from '../fixtureDesktop.mjs';
import { pssByProcess } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

/** Scrolling pace, in pixels per second of the page's own clock. */
const PACE = 4000;
/** Rest before a memory reading, so the web process settles (decoding, collection). */
const REST_MS = 4000;
const SAMPLE_MS = 250;
const FRAME_BUDGET_MS = 1000 / 60;
/** Time between two page turns in the paged layouts. */
const TURN_MS = 200;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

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

/** Samples PSS while `run` runs; answers its answer with the peak. */
async function sampledPeak(run) {
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peak = Math.max(peak, pssKiB());
      await pause(SAMPLE_MS);
    }
  })();
  const answer = await run();
  sampling = false;
  await sampler;
  return { ...answer, peak };
}

/** Scrolls through while sampling PSS; answers the peak and the PSS at each quarter read. */
function scrollThrough(driver) {
  return sampledPeak(async () => {
    await driver.executeScript("document.querySelector('main').scrollTop = 0");
    const frames = [];
    const quarters = [];
    for (let leg = 1; leg <= LEGS; leg++) {
      frames.push(...(await driver.executeAsyncScript(SCROLL_SCRIPT, PACE, leg / LEGS)));
      if (leg % (LEGS / 4) === 0) quarters.push(pssKiB());
    }
    const slow = frames.filter((length) => length > FRAME_BUDGET_MS).length;
    return { quarters, frames: frames.length, slowShare: slow / frames.length };
  });
}

/** Turns every page of a paged layout with ←, at TURN_MS a page, while sampling PSS. */
function turnThrough(driver, pages) {
  return sampledPeak(async () => {
    const quarters = [];
    for (let quarter = 1; quarter <= 4; quarter++) {
      await driver.executeAsyncScript(
        `const [turns, pace, done] = arguments;
         let left = turns;
         const turn = () => {
           document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
           if (--left > 0) setTimeout(turn, pace); else done();
         };
         turn();`,
        Math.ceil(pages / 4),
        TURN_MS,
      );
      quarters.push(pssKiB());
    }
    return { quarters };
  });
}

/** Far pictures of the strip let go by the layout engine: it skips painting far pages. */
const CONTENT_VISIBILITY = `
  const style = document.createElement('style');
  style.textContent = '.reader-page { content-visibility: auto; contain-intrinsic-size: auto 1200px; }';
  document.head.append(style);`;

const heightOf = (driver) =>
  driver.executeScript("return document.querySelector('main').scrollHeight");

async function openPath(driver, path) {
  await driver.executeScript(
    `history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`,
    path,
  );
}

async function waitFor(driver, script, what, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await driver.executeScript(script))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(200);
  }
}

const HOME_SHOWN = "return !!document.querySelector('.paged-grid .anime-card')";
const CHAPTER_PATH = `/read/${LONG_CHAPTER.id}`;

/** Chooses a layout in the reader's panel, as a person would. */
async function chooseLayout(driver, name) {
  await driver.executeAsyncScript(
    `const [name, done] = arguments;
     document.querySelector('.reader-layout > button').click();
     requestAnimationFrame(() => {
       [...document.querySelectorAll('.reader-layout-panel button')]
         .find((button) => button.textContent === name).click();
       document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
       requestAnimationFrame(() => done());
     });`,
    name,
  );
}

/**
 * One layout in a fresh start: idle on the manga home, the chapter opened (in the layout, from
 * its first page), read through by `read`, at rest, and after leaving.
 */
async function measureLayout({ server, env }, { name, layout, setUp, read, frames }) {
  const app = await launchApp({ env });
  try {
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
    await waitFor(driver, HOME_SHOWN, 'the home');
    const idle = await restingPss();
    const idleBreakdown = breakdown();

    await openPath(driver, CHAPTER_PATH);
    await waitFor(driver, "return !!document.querySelector('.reader-layout')", 'the chapter');
    if (layout) {
      await chooseLayout(driver, layout);
      await waitFor(driver, "return !!document.querySelector('.reader-counter')", 'the layout');
      await driver.executeScript(
        "document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }))",
      );
    } else {
      await waitFor(
        driver,
        `return document.querySelectorAll('[data-page-index]').length === ${LONG_CHAPTER.pages}`,
        'the strip',
      );
    }
    if (setUp) await driver.executeScript(setUp);
    const open = await restingPss();
    const reading = await read(driver);
    const end = await restingPss();
    const endBreakdown = breakdown();
    const endHeight = await heightOf(driver);
    await openPath(driver, '/manga');
    await waitFor(driver, HOME_SHOWN, 'the home');
    const after = await restingPss();

    const ratio = (kib) => `${(kib / idle).toFixed(2)}× idle`;
    console.log(`\n${name}`);
    console.log(`  PSS idle on the manga home:   ${mib(idle)}`);
    console.log(`  PSS with the chapter open:    ${mib(open)}  (${ratio(open)})`);
    console.log(
      `  PSS peak while reading:       ${mib(reading.peak)}  (${ratio(reading.peak)}; goal ≤ 1.5×)`,
    );
    console.log(`  PSS at each quarter read:     ${reading.quarters.map(mib).join(', ')}`);
    console.log(`  PSS at rest on the last page: ${mib(end)}  (${ratio(end)})`);
    console.log(`  PSS after leaving the reader: ${mib(after)}  (${ratio(after)})`);
    console.log(`    by process, idle: ${idleBreakdown}`);
    console.log(`    by process, at rest on the last page: ${endBreakdown}`);
    if (frames) {
      // The floor: the same scroll over an empty strip as tall as the chapter, in this window.
      await driver.executeScript(
        `const strip = document.createElement('div');
         strip.style.height = arguments[0] + 'px';
         document.querySelector('.app-content').append(strip);`,
        endHeight,
      );
      const empty = await scrollThrough(driver);
      console.log(
        `  frames over 16.7 ms: reader ${(reading.slowShare * 100).toFixed(1)} % of ${reading.frames}, empty strip ${(empty.slowShare * 100).toFixed(1)} % of ${empty.frames}, ratio ${(reading.slowShare / Math.max(empty.slowShare, 1e-9)).toFixed(2)}`,
      );
    }
    return { idle, peak: reading.peak };
  } finally {
    await app.quit();
  }
}

const fixtures = await startFixtureDesktop({ chapterPages: true });
try {
  console.log(
    `chapter: ${LONG_CHAPTER.pages} pages; strip scrolled at ${PACE} px/s, pages turned every ${TURN_MS} ms`,
  );
  const layouts = [
    { name: 'Gulir (the strip)', figure: 'strip', read: scrollThrough, frames: true },
    {
      name: 'Gulir with content-visibility: auto',
      figure: 'strip, content-visibility: auto',
      setUp: CONTENT_VISIBILITY,
      read: scrollThrough,
    },
    {
      name: 'Per halaman',
      figure: 'one page at a time',
      layout: 'Per halaman',
      read: (driver) => turnThrough(driver, LONG_CHAPTER.pages),
    },
    {
      name: 'Dua halaman',
      figure: 'two pages',
      layout: 'Dua halaman',
      read: (driver) => turnThrough(driver, LONG_CHAPTER.pages / 2),
    },
  ];
  for (const layout of layouts) {
    const measured = await measureLayout(fixtures, layout);
    recordFigure({
      bench: 'reader',
      figure: `PSS peak reading a long chapter: ${layout.figure}`,
      value: measured.peak / 1024,
      unit: 'MiB',
      baseline: { name: 'idle on the manga home', value: measured.idle / 1024 },
      maxRatio: 1.5,
    });
  }
} finally {
  await fixtures.stop();
}
