// A private system bus with a stand-in of PackageKit's D-Bus interface on it
// (packagekit-standin.py), for the journey that installs an update. Nothing of the machine's own
// system bus or package database is touched.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const STANDIN = resolve('e2e/support/packagekit-standin.py');

function busConfig(socket) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
`;
}

function waitForLine(child, text, what) {
  return new Promise((resolveLine, reject) => {
    let seen = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      if (seen.includes(text)) resolveLine(seen);
    });
    child.once('exit', (code) => reject(new Error(`${what} ended (${code}) before it was ready`)));
  });
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await once(child, 'exit');
}

/**
 * Starts the bus and PackageKit's stand-in in `folder`; packages are installed under `root`.
 * Answers the bus's address for DBUS_SYSTEM_BUS_ADDRESS, the requests received so far, a way
 * to make the next installations fail with a text (or succeed again), and stop().
 */
export async function startPackageKit(folder, root) {
  mkdirSync(folder, { recursive: true });
  const socket = join(folder, 'system_bus_socket');
  const config = join(folder, 'system.conf');
  writeFileSync(config, busConfig(socket));
  const bus = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = (await waitForLine(bus, '\n', 'the system bus')).trim();

  const log = join(folder, 'requests.jsonl');
  const failure = join(folder, 'failure');
  const daemon = spawn('/usr/bin/python3', [STANDIN, root, log, failure], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, DBUS_SYSTEM_BUS_ADDRESS: address },
  });
  try {
    await waitForLine(daemon, 'ready', 'the PackageKit stand-in');
  } catch (error) {
    await stop(bus);
    throw error;
  }
  return {
    address,
    requests: () =>
      existsSync(log)
        ? readFileSync(log, 'utf8')
            .trim()
            .split('\n')
            .map((line) => JSON.parse(line))
        : [],
    failWith: (text) => writeFileSync(failure, text),
    succeed: () => rmSync(failure, { force: true }),
    async stop() {
      await stop(daemon);
      await stop(bus);
    },
  };
}
