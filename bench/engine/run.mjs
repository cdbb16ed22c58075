// Runs the engine's parse benchmark twice: under Node, where jsdom stands in for the web view's
// HTML parser as it does in the engine's tests, and in the real application's web view under
// Xvfb, which is where users run it. `node bench/engine/run.mjs [rounds]`; the second half needs
// build/host/sorvani.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { runnerImport } from 'vite';
import { APP_BINARY } from '../../e2e/support/app.mjs';
import { recordFigure } from '../summary.mjs';
import { inApplicationPage } from '../webView.mjs';

/** Goals in the web view: the largest detail page's parse and extraction, and extraction's share. */
const DETAIL_GOAL_MS = 20;
const EXTRACTION_GOAL_RATIO = 0.3;
/** Documents a round in the page, whose clock ticks in whole milliseconds. */
const PAGE_BATCH = 10;

const { window } = new JSDOM('');
globalThis.DOMParser = window.DOMParser;

const load = async (name) =>
  (
    await runnerImport(fileURLToPath(new URL(name, import.meta.url)), {
      configFile: false,
      logLevel: 'silent',
    })
  ).module;
const bench = await load('./engineBench.ts');
const texts = (await load('./pages.ts')).pageTexts();
const rounds = Number(process.argv[2] ?? 15);

/** Puts each case's figures into the summary, extraction against the parse. */
function record(where, figures, goals) {
  figures.forEach((f, i) => {
    const baseline = { name: 'parse', value: f.parseMs };
    recordFigure({
      bench: `engine, ${where}`,
      figure: `${f.name}: parse and extraction`,
      value: f.parseMs + f.extractMs,
      unit: 'ms',
      baseline,
      ...(goals && i === 0 ? { maxValue: DETAIL_GOAL_MS } : {}),
    });
    recordFigure({
      bench: `engine, ${where}`,
      figure: `${f.name}: extraction`,
      value: f.extractMs,
      unit: 'ms',
      baseline,
      ...(goals ? { maxRatio: EXTRACTION_GOAL_RATIO } : {}),
    });
  });
}

const jsdom = createRequire(import.meta.url)('jsdom/package.json');
console.log(`-- node ${process.version}, jsdom ${jsdom.version}`);
const underNode = bench.runEngineBench(texts, rounds);
console.log(bench.formatEngineBench(underNode));
record('jsdom', underNode, false);

const hostile = await load('./hostileTexts.ts');
console.log('hostile texts of 20,000 characters, median of the rounds');
console.log(hostile.formatHostileTexts(rounds));

async function inWebView() {
  const path = fileURLToPath(new URL('./engineBench.ts', import.meta.url));
  await inApplicationPage(path, '__engineBench', async (driver) => {
    const figures = await driver.executeScript(
      'return window.__engineBench.runEngineBench(arguments[0], arguments[1], arguments[2]);',
      texts,
      rounds,
      PAGE_BATCH,
    );
    console.log(`-- web view of ${APP_BINARY}`);
    console.log(bench.formatEngineBench(figures));
    console.log(
      `goals: ${figures[0].name} parsed and extracted in ≤ ${DETAIL_GOAL_MS} ms; ` +
        `extraction ≤ ${EXTRACTION_GOAL_RATIO} × parse`,
    );
    record('web view', figures, true);
  });
}

await inWebView();
