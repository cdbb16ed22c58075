// Runs the engine's parse benchmark under Node: `node bench/engine/run.mjs [rounds]`.
// jsdom stands in for the web view's HTML parser, as it does in the engine's tests.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { runnerImport } from 'vite';

const { window } = new JSDOM('');
globalThis.DOMParser = window.DOMParser;

const path = fileURLToPath(new URL('./engineBench.ts', import.meta.url));
const { module } = await runnerImport(path, { configFile: false, logLevel: 'silent' });
const rounds = Number(process.argv[2] ?? 15);
const jsdom = createRequire(import.meta.url)('jsdom/package.json');
console.log(`node ${process.version}, jsdom ${jsdom.version}`);
console.log(module.formatEngineBench(module.runEngineBench(rounds)));

const hostilePath = fileURLToPath(new URL('./hostileTexts.ts', import.meta.url));
const hostile = await runnerImport(hostilePath, { configFile: false, logLevel: 'silent' });
console.log('hostile texts of 20,000 characters, median of the rounds');
console.log(hostile.module.formatHostileTexts(rounds));
