// Starts the real executable through WebKitWebDriver with its own temporary data folders and
// answers a WebDriver session on it.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { once } from 'node:events';
import { Builder, Capabilities } from 'selenium-webdriver';

export const APP_BINARY = resolve(process.env.SORVANI_BIN ?? 'build/host/sorvani');
export const EMBEDDED_ORIGIN = 'sorvani://localhost';

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

async function waitForDriver(port) {
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      const answer = await fetch(`http://127.0.0.1:${port}/status`);
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Launches the application. `dataHome` and `cacheHome` may be given to reuse folders between
 * launches (a restart); otherwise fresh ones are made and removed by quit().
 */
export async function launchApp({ env, dataHome, cacheHome } = {}) {
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-e2e-'));
  const folders = {
    dataHome: dataHome ?? join(scratch, 'data'),
    cacheHome: cacheHome ?? join(scratch, 'cache'),
  };
  mkdirSync(folders.dataHome, { recursive: true });
  mkdirSync(folders.cacheHome, { recursive: true });
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: {
      ...(env ?? process.env),
      XDG_DATA_HOME: folders.dataHome,
      XDG_CACHE_HOME: folders.cacheHome,
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  await waitForDriver(port);

  const capabilities = new Capabilities({
    browserName: 'Sorvani',
    'webkitgtk:browserOptions': { binary: APP_BINARY, args: [] },
  });
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities(capabilities)
    .build();
  await driver.wait(async () => (await driver.getCurrentUrl()).startsWith(EMBEDDED_ORIGIN), 10000);

  return {
    driver,
    folders,
    async quit({ keepFolders = false } = {}) {
      try {
        await driver.quit();
      } catch {
        // the window may already be gone
      }
      driverProcess.kill('SIGTERM');
      if (driverProcess.exitCode === null) await once(driverProcess, 'exit');
      if (!keepFolders) rmSync(scratch, { recursive: true, force: true });
    },
  };
}

/** Waits two animation frames, so a screenshot shows the latest change. */
export function settle(driver) {
  return driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1];' +
      'requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
}
