// Runs the library benchmark in the real application's web view under Xvfb, where WebKit's own
// IndexedDB and its quota apply: `node bench/library/run.mjs [samples]`; needs build/host/sorvani.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { APP_BINARY } from '../../e2e/support/app.mjs';
import { recordFigure } from '../summary.mjs';
import { inApplicationPage } from '../webView.mjs';

const path = fileURLToPath(new URL('./libraryBench.ts', import.meta.url));
const rounds = Number(process.argv[2] ?? 15);
/** The largest library is this many times the one local storage took, at its proportions. */
const LARGE_FACTOR = 20;
const COMMITS = ['recordWatch', 'saveProgress', 'setReadingPage'];
const COMMIT_GOAL_MS = 2;
const LOAD_GOAL_RATIO = 1.5;

// The smallest step performance.now() takes in the page, in milliseconds: WebKit coarsens it.
const TIMER_STEP = `
  let step = Infinity;
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    let now = start;
    while (now === start) now = performance.now();
    step = Math.min(step, now - start);
  }
  return step;`;

function webKitVersion() {
  try {
    const version = execFileSync('dpkg-query', ['-W', '-f=${Version}', 'libwebkit2gtk-4.1-0'], {
      encoding: 'utf8',
    });
    return `WebKitGTK ${version}`;
  } catch {
    return 'WebKitGTK of unknown version';
  }
}

const mega = (chars) => `${(chars / 1e6).toFixed(2)} M characters`;

await inApplicationPage(path, '__libraryBench', async (driver) => {
  const bench = (call, ...args) =>
    driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve(window.__libraryBench.${call}).then(done, (e) => done({ thrown: String(e) }));`,
      ...args,
    );
  const step = await driver.executeScript(TIMER_STEP);
  console.log(`-- web view of ${APP_BINARY}, ${webKitVersion()}`);
  console.log(`performance.now() step in the page: ${step} ms`);

  const heavy = await bench('runLibraryBench(arguments[0])', rounds);
  if (heavy.thrown) throw new Error(heavy.thrown);
  console.log(
    await driver.executeScript(
      'return window.__libraryBench.formatLibraryBench(arguments[0])',
      heavy,
    ),
  );
  for (const name of COMMITS) {
    recordFigure({
      bench: 'library, web view',
      figure: `commit ${name}, 10,000 rows (page thread)`,
      value: heavy.commits[name].medianMs,
      unit: 'ms',
      baseline: { name: '100-byte value written', value: heavy.writeValue.medianMs },
      maxValue: COMMIT_GOAL_MS,
    });
  }
  recordFigure({
    bench: 'library, web view',
    figure: 'loadLibrary, 10,000 rows',
    value: heavy.load.medianMs,
    unit: 'ms',
    baseline: { name: 'records read', value: heavy.read.medianMs },
    maxRatio: LOAD_GOAL_RATIO,
  });

  const ceiling = await bench('localStorageCeiling()');
  console.log(
    `-- largest library local storage took, as earlier versions kept it: ${mega(ceiling.storedChars)}`,
  );
  const factor = (LARGE_FACTOR * ceiling.storedChars) / heavy.storedChars;
  const large = await bench('storeLarge(arguments[0])', factor);
  if (large.thrown) throw new Error(large.thrown);
  console.log(
    `-- a library ${LARGE_FACTOR} times that: ${large.size.history} history rows, ` +
      `${large.size.watchedEpisodeIds} watched ids, ${mega(large.storedChars)}; ` +
      `written in ${(large.writeMs / 1000).toFixed(1)} s, loaded in ${(large.loadMs / 1000).toFixed(1)} s, ` +
      `the same after the load: ${large.sameAfterLoad ? 'yes' : 'NO'}`,
  );
  recordFigure({
    bench: 'library, web view',
    figure: 'largest library stored and loaded again',
    value: large.sameAfterLoad ? large.storedChars / 1e6 : 0,
    unit: 'M chars',
    baseline: { name: 'local storage ceiling', value: ceiling.storedChars / 1e6 },
    minRatio: LARGE_FACTOR,
  });
});
