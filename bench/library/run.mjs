// Runs the library benchmark under Node: `node bench/library/run.mjs [rounds]`.
// Node has no local storage, so an unlimited one in memory stands in for the web view's.
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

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

globalThis.localStorage = new MemoryStorage();
const path = fileURLToPath(new URL('./libraryBench.ts', import.meta.url));
const { module } = await runnerImport(path, { configFile: false, logLevel: 'silent' });
const rounds = Number(process.argv[2] ?? 15);
console.log(`node ${process.version}`);
console.log(module.formatLibraryBench(module.runLibraryBench(rounds)));
