// Builds the engine probe once per run and loads it into a running application.
import { buildPageScript } from './pageScript.mjs';

let bundle;

async function probeBundle() {
  bundle ??= await buildPageScript('e2e/probe/entry.ts', 'sorvaniProbe');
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
