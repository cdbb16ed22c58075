// A long session in one run of the application over the fixture sites, in a window drawn as the
// product draws it: rounds of every screen (300 screen changes and more), 20 episodes started
// and left after 10 s of playback each (the fixture series' episode that streams from the
// fixture video host), 10 chapters read from their first page to their end, the page's clock
// moved three hours forward in steps (so polls and freshness times run out against the sites),
// and the window hidden and shown 10 times. After each return home it reads the process tree's
// PSS, the host's open file descriptors, the document's elements and the page's live listeners
// and query observers; prints them every 50 screen changes, draws PSS over the changes into
// build/artifacts/endurance-pss.svg and checks the host's error output.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { launchApp } from '../../e2e/support/app.mjs';
import { pointSourcesAtFixtures } from '../../e2e/support/fixtures.mjs';
import { until } from '../../e2e/support/page.mjs';
import {
  domNodes,
  homeDrawn,
  ROUND_SCREEN_CHANGES,
  sessionCounts,
  visitEveryScreen,
} from '../../e2e/support/screenRound.mjs';
import { startFixtureDesktop } from '../fixtureDesktop.mjs';
import { anonymousByProcess, hostProcesses, machineLoad, pssByProcess } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const SCREEN_CHANGES = 300;
const ROUNDS = Math.ceil(SCREEN_CHANGES / ROUND_SCREEN_CHANGES);
const EPISODES = 20;
const PLAY_MS = 10_000;
const CHAPTERS = 10;
const HIDINGS = 10;
const CLOCK_MS = 3 * 60 * 60_000;
const SAMPLE_EVERY = 50;
/** What must be back to its first value at each return home. */
const COUNTED = ['handles', 'nodes', 'listeners', 'observers'];
/** Readings more before a count that differs from its first value counts as changed. */
const SETTLE_READINGS = 3;
const PSS_GOAL = 1.15;
/** Rest before a reading, so the web process settles (decoding, collection). */
const REST_MS = 3000;
const PLOT = 'build/artifacts/endurance-pss.svg';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => kib / 1024;

/** The page's clock: `__advanceClock(ms)` moves Date.now forward; timers keep their pace. */
const CLOCK = `
  const now = Date.now.bind(Date);
  let offset = 0;
  Date.now = () => now() + offset;
  window.__advanceClock = (ms) => { offset += ms; };
`;

function hideAndShow(driver, env) {
  const x = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8' }).trim();
  const window = x('search', '--onlyvisible', '--name', '^Sorvani$');
  const visibility = () => driver.executeScript('return document.visibilityState');
  x('windowunmap', '--sync', window);
  return until('the page hidden', async () => (await visibility()) === 'hidden').then(() => {
    x('windowmap', '--sync', window);
    return until('the page shown', async () => (await visibility()) === 'visible');
  });
}

/**
 * The host's open descriptors: sockets apart, since the HTTP client keeps a bounded cache of
 * connections to the sites whose size depends on which site answered last.
 */
function hostDescriptors() {
  const [host] = hostProcesses();
  const folder = `/proc/${host}/fd`;
  const targets = readdirSync(folder).map((fd) => {
    try {
      return readlinkSync(`${folder}/${fd}`);
    } catch {
      return '';
    }
  });
  const sockets = targets.filter((target) => target.startsWith('socket:')).length;
  return { handles: targets.length - sockets, sockets };
}

async function reading(driver, changes) {
  await pause(REST_MS);
  const perProcess = pssByProcess();
  const total = (kibs) => Object.values(kibs).reduce((sum, kib) => sum + kib, 0);
  const pss = total(perProcess);
  const anonymous = total(anonymousByProcess());
  return {
    changes,
    pss,
    perProcess,
    anonymous,
    ...hostDescriptors(),
    nodes: await domNodes(driver),
    ...(await sessionCounts(driver)),
    load: machineLoad(),
  };
}

/** PSS over the screen changes as a small line chart. */
function plot(readings) {
  const width = 480;
  const height = 240;
  const pad = 40;
  const values = readings.map((r) => mib(r.pss));
  const low = Math.floor(Math.min(...values) / 50) * 50;
  const high = Math.ceil((Math.max(...values) + 1) / 50) * 50;
  const last = readings.at(-1).changes;
  const x = (changes) => pad + ((width - 2 * pad) * changes) / last;
  const y = (value) => height - pad - ((height - 2 * pad) * (value - low)) / (high - low);
  const points = readings.map((r) => `${x(r.changes).toFixed(1)},${y(mib(r.pss)).toFixed(1)}`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" font-family="sans-serif" font-size="11">
<rect width="100%" height="100%" fill="#fff"/>
<text x="${pad}" y="20">PSS of the application's processes (MiB) over screen changes</text>
<line x1="${pad}" y1="${height - pad}" x2="${width - pad}" y2="${height - pad}" stroke="#888"/>
<line x1="${pad}" y1="${pad}" x2="${pad}" y2="${height - pad}" stroke="#888"/>
<text x="${pad - 4}" y="${y(high) + 4}" text-anchor="end">${high}</text>
<text x="${pad - 4}" y="${y(low) + 4}" text-anchor="end">${low}</text>
<text x="${x(0)}" y="${height - pad + 14}" text-anchor="middle">0</text>
<text x="${x(last)}" y="${height - pad + 14}" text-anchor="middle">${last}</text>
<polyline fill="none" stroke="#d9480f" stroke-width="2" points="${points.join(' ')}"/>
${readings.map((r) => `<circle cx="${x(r.changes).toFixed(1)}" cy="${y(mib(r.pss)).toFixed(1)}" r="2.5" fill="#d9480f"/>`).join('\n')}
</svg>
`;
}

const fixtures = await startFixtureDesktop({ chapterPages: true });
let app;
let failed = false;
try {
  app = await launchApp({ env: fixtures.productEnv, recordExit: true });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 120_000 });
  await pointSourcesAtFixtures(driver);
  await homeDrawn(driver);
  await driver.executeScript(CLOCK);

  const readings = [];
  let first;
  let changes = 0;
  for (let round = 1; round <= ROUNDS; round++) {
    await visitEveryScreen(driver, {
      playMs: round <= EPISODES ? PLAY_MS : 0,
      readToEnd: round <= CHAPTERS,
    });
    changes += ROUND_SCREEN_CHANGES;
    await driver.executeScript((ms) => window.__advanceClock(ms), CLOCK_MS / ROUNDS);
    if (round <= HIDINGS) await hideAndShow(driver, fixtures.desktop.env);

    // The first round adds to the home screen what it shows from then on (the continue row).
    let now = await reading(driver, changes);
    first ??= now;
    const changedFrom = (taken) => COUNTED.filter((key) => taken[key] !== first[key]);
    // A descriptor open for a moment (a read of /proc, a write of the library) is gone at the
    // next reading; what stays changed through a few is kept.
    for (let attempt = 0; attempt < SETTLE_READINGS && changedFrom(now).length > 0; attempt++) {
      now = await reading(driver, changes);
    }
    const changed = changedFrom(now);
    if (changed.length > 0) {
      failed = true;
      console.log(
        `  round ${round}: back home, ` +
          changed.map((key) => `${key} ${first[key]} → ${now[key]}`).join(', '),
      );
    }
    const sampled =
      Math.floor(changes / SAMPLE_EVERY) >
      Math.floor((changes - ROUND_SCREEN_CHANGES) / SAMPLE_EVERY);
    if (sampled || round === 1 || round === ROUNDS) {
      readings.push(now);
      console.log(
        `  ${changes} screen changes: PSS ${mib(now.pss).toFixed(1)} MiB (` +
          Object.entries(now.perProcess)
            .map(([name, kib]) => `${name} ${mib(kib).toFixed(0)}`)
            .join(', ') +
          `), anonymous ${mib(now.anonymous).toFixed(1)} MiB, host descriptors ` +
          `${now.handles} and ${now.sockets} sockets, elements ${now.nodes}, listeners ${now.listeners}, observers ` +
          `${now.observers} (load ${now.load})`,
      );
    }
  }

  const base = readings.find((r) => r.changes >= SAMPLE_EVERY);
  const end = readings.at(-1);
  const growth = end.pss / base.pss;
  console.log(
    `PSS after ${end.changes} screen changes ${mib(end.pss).toFixed(1)} MiB, after ` +
      `${base.changes} ${mib(base.pss).toFixed(1)} MiB: ${growth.toFixed(2)} × (goal ≤ ${PSS_GOAL} ×)`,
  );
  // PSS shares each library's pages among all the programs that map them, so it moves when
  // another WebKit application on the machine starts or ends; the anonymous memory does not.
  console.log(
    `anonymous memory after ${end.changes} screen changes ${mib(end.anonymous).toFixed(1)} MiB, ` +
      `after ${base.changes} ${mib(base.anonymous).toFixed(1)} MiB: ` +
      `${(end.anonymous / base.anonymous).toFixed(2)} ×`,
  );
  failed ||= growth > PSS_GOAL;
  recordFigure({
    bench: 'endurance',
    figure: `PSS after ${end.changes} screen changes`,
    value: mib(end.pss),
    unit: 'MiB',
    baseline: { name: `after ${base.changes}`, value: mib(base.pss) },
    maxRatio: PSS_GOAL,
  });
  for (const key of COUNTED) {
    recordFigure({
      bench: 'endurance',
      figure: `${key} at home after ${end.changes} screen changes`,
      value: end[key],
      unit: '',
      baseline: { name: 'after the first round', value: first[key] },
      maxRatio: 1,
    });
  }
  mkdirSync('build/artifacts', { recursive: true });
  writeFileSync(PLOT, plot(readings));
  console.log(`plot of PSS: ${PLOT}`);
} finally {
  await app?.quit({ keepFolders: true });
  await fixtures.stop();
}
const { stderr } = await app.exited();
rmSync(dirname(app.folders.dataHome), { recursive: true, force: true });
const errors = stderr.split('\n').filter((line) => /error|critical/i.test(line));
console.log(
  errors.length === 0
    ? 'the host wrote no error'
    : `the host wrote ${errors.length} error lines:\n${errors.slice(0, 10).join('\n')}`,
);
failed ||= errors.length > 0;
process.exit(failed ? 1 : 0);
