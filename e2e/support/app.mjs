// Starts the real executable through WebKitWebDriver with its own temporary data folders and
// answers a WebDriver session on it.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
 * A script that runs the application as the driver asks and records how it ended: its exit
 * status (a signal as 128 + its number) in `exits`, one line per run, and its error output.
 */
function recordingLauncher(scratch, binary) {
  const launcher = join(scratch, 'sorvani');
  const quote = (path) => `'${path.replaceAll("'", "'\\''")}'`;
  writeFileSync(
    launcher,
    `#!/bin/sh\n${quote(binary)} "$@" 2>>${quote(join(scratch, 'stderr'))}\n` +
      `echo $? >>${quote(join(scratch, 'exits'))}\n`,
    { mode: 0o755 },
  );
  return launcher;
}

/** Waits for a recorded run to end; answers its exit status and error output. */
async function recordedExit(scratch, timeoutMs = 20000) {
  const exits = join(scratch, 'exits');
  for (let waited = 0; waited < timeoutMs && !existsSync(exits); waited += 100) {
    await new Promise((r) => setTimeout(r, 100));
  }
  const stderrFile = join(scratch, 'stderr');
  return {
    code: existsSync(exits) ? Number(readFileSync(exits, 'utf8').trim().split('\n')[0]) : null,
    stderr: existsSync(stderrFile) ? readFileSync(stderrFile, 'utf8') : '',
  };
}

/**
 * Launches the application (`binary`, by default the build's). `dataHome` and `cacheHome` may be
 * given to reuse folders between launches (a restart); otherwise fresh ones are made and removed
 * by quit(). With `recordExit`, exited() answers how the process ended.
 */
export async function launchApp({
  env,
  dataHome,
  cacheHome,
  recordExit = false,
  binary = APP_BINARY,
} = {}) {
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
    'webkitgtk:browserOptions': {
      binary: recordExit ? recordingLauncher(scratch, binary) : binary,
      args: [],
    },
  });
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities(capabilities)
    .build();
  await driver.wait(async () => (await driver.getCurrentUrl()).startsWith(EMBEDDED_ORIGIN), 10000);

  return {
    driver,
    folders,
    exited: () => recordedExit(scratch),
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

/**
 * Opens a WebDriver session on an application that the driver did not start (one that a
 * restart started), through the inspector server address it inherited. Answers the session and
 * detach(), which ends the session and its driver but not the application.
 */
export async function attachApp(pid) {
  const variable = 'WEBKIT_INSPECTOR_SERVER=';
  const target = readFileSync(`/proc/${pid}/environ`, 'utf8')
    .split('\0')
    .find((entry) => entry.startsWith(variable))
    ?.slice(variable.length);
  if (!target) throw new Error(`process ${pid} was not started for automation`);
  const port = await freePort();
  const driverProcess = spawn(
    'WebKitWebDriver',
    [`--port=${port}`, '--host=127.0.0.1', `--target=${target}`],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  await waitForDriver(port);
  let driver;
  // The new process opens its inspector server a moment after it starts.
  for (let attempt = 0; !driver; attempt++) {
    try {
      driver = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities(new Capabilities({ browserName: 'Sorvani' }))
        .build();
    } catch (error) {
      if (attempt >= 50) throw error;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  return {
    driver,
    async detach() {
      try {
        await driver.quit();
      } catch {
        // the window may already be gone
      }
      driverProcess.kill('SIGTERM');
      if (driverProcess.exitCode === null) await once(driverProcess, 'exit');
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
