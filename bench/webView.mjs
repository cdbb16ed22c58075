// Runs a benchmark module inside the real application's web view under Xvfb, where users run it.
import { existsSync } from 'node:fs';
import { buildPageScript } from '../e2e/support/pageScript.mjs';
import { APP_BINARY, launchApp } from '../e2e/support/app.mjs';
import { startDesktop } from '../e2e/support/desktop.mjs';

/**
 * Builds `entry` into one script that leaves its exports on `window[name]`, loads it into the
 * running application and calls `run(driver)`; answers what `run` answers, or undefined (with a
 * note) when the executable has not been built.
 */
export async function inApplicationPage(entry, name, run) {
  if (!existsSync(APP_BINARY)) {
    console.log(`-- web view: skipped, ${APP_BINARY} is missing (make host builds it)`);
    return undefined;
  }
  const script = `${await buildPageScript(entry, name)}\nwindow.${name} = ${name};`;
  const desktop = await startDesktop();
  try {
    const app = await launchApp({ env: desktop.env });
    try {
      const { driver } = app;
      await driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
      await driver.executeScript(script);
      return await run(driver);
    } finally {
      await app.quit();
    }
  } finally {
    await desktop.stop();
  }
}
