// Builds a module of this repository into one classic script for injection into the running
// application's page (journeys and benchmarks), kept in memory.
import { resolve } from 'node:path';
import { build } from 'vite';

/** The script text; the module's exports end up in the global variable `name`. */
export async function buildPageScript(entry, name) {
  const result = await build({
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(entry), formats: ['iife'], name },
    },
  });
  const [chunk] = (Array.isArray(result) ? result[0] : result).output;
  return chunk.code;
}
