// Builds the engine probe once per run and loads it into a running application.
import { readFileSync } from 'node:fs';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';

let bundle;

async function probeBundle() {
  if (bundle) return bundle;
  const outDir = mkdtempSync(join(tmpdir(), 'sorvani-probe-'));
  await build({
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    build: {
      outDir,
      minify: false,
      lib: { entry: resolve('e2e/probe/entry.ts'), formats: ['iife'], name: 'sorvaniProbe' },
      rolldownOptions: { output: { entryFileNames: 'probe.js' } },
    },
  });
  bundle = readFileSync(join(outDir, 'probe.js'), 'utf8');
  return bundle;
}

/**
 * Loads the engine into the application's page and runs `body` there with the engine as
 * `probe` (see e2e/probe/entry.ts); `body` is an async function's source text and its answer
 * must be JSON.
 */
export async function withEngine(driver, body, ...args) {
  await driver.executeScript(await probeBundle());
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const probe = window.__sorvaniProbe;
     (async (args) => { ${body} })(Array.from(arguments).slice(0, -1))
       .then(done, (e) => done({ thrown: String(e) }));`,
    ...args,
  );
}
