// Runs the library benchmark twice: under Node, with an unlimited local storage in memory, and in
// the real application's web view under Xvfb, where WebKit's own local storage and its quota
// apply. `node bench/library/run.mjs [rounds]`; the second half needs build/host/sorvani.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { APP_BINARY } from '../../e2e/support/app.mjs';
import { recordFigure } from '../summary.mjs';
import { inApplicationPage } from '../webView.mjs';

class MemoryStorage {
  #items = new Map();
  get length() {
    return this.#items.size;
  }
  key(index) {
    return [...this.#items.keys()][index] ?? null;
  }
  getItem(key) {
    return this.#items.get(String(key)) ?? null;
  }
  setItem(key, value) {
    this.#items.set(String(key), String(value));
  }
  removeItem(key) {
    this.#items.delete(String(key));
  }
  clear() {
    this.#items.clear();
  }
}

const path = fileURLToPath(new URL('./libraryBench.ts', import.meta.url));
const rounds = Number(process.argv[2] ?? 15);

globalThis.localStorage = new MemoryStorage();
const { module } = await runnerImport(path, { configFile: false, logLevel: 'silent' });
console.log(`-- node ${process.version}, local storage in memory`);
console.log(module.formatLibraryBench(module.runLibraryBench(rounds)));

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

async function inWebView() {
  await inApplicationPage(path, '__libraryBench', async (driver) => {
    const bench = (call, ...args) =>
      driver.executeScript(`return window.__libraryBench.${call};`, ...args);
    const step = await driver.executeScript(TIMER_STEP);
    console.log(`-- web view of ${APP_BINARY}, ${webKitVersion()}`);
    console.log(`performance.now() step in the page: ${step} ms`);

    const heavy = await bench('runLibraryBench(arguments[0])', rounds);
    console.log(module.formatLibraryBench(heavy));
    const figure = (name, timing, baselineName, baseline) =>
      recordFigure({
        bench: 'library, web view',
        figure: name,
        value: timing.medianMs,
        unit: 'ms',
        baseline: { name: baselineName, value: baseline.medianMs },
      });
    figure(
      'commit recordWatch, heavy library',
      heavy.commits.recordWatch,
      'text written',
      heavy.writeText,
    );
    figure('validateLibrary, heavy library', heavy.validate, 'JSON.parse', heavy.parse);
    if (heavy.saved) return;

    const fit = await bench('largestStoredSize()');
    console.log(
      `-- largest library of the same proportions the web view's storage takes: ` +
        `${(fit.storedChars / 1e6).toFixed(2)} M characters ` +
        `(${((100 * fit.storedChars) / heavy.storedChars).toFixed(1)} % of the heavy one)`,
    );
    const largest = await bench('runLibraryBench(arguments[0], arguments[1])', rounds, fit.size);
    console.log(module.formatLibraryBench(largest));
  });
}

await inWebView();
