// The desktop the journeys run on: an Xvfb display, a D-Bus session bus and a notification
// daemon. Everything started here is stopped by stop().
import { spawn } from 'node:child_process';
import { once } from 'node:events';

function readLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    const onData = (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) {
        stream.off('data', onData);
        resolve(text.slice(0, end).trim());
      }
    };
    stream.setEncoding('utf8');
    stream.on('data', onData);
    stream.once('error', reject);
    stream.once('end', () => reject(new Error('stream ended before a line')));
  });
}

function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'], ...options });
  child.once('error', (error) => {
    throw new Error(`${command} failed to start: ${error.message}`);
  });
  return child;
}

async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
  await once(child, 'exit');
  clearTimeout(timer);
}

/** Starts Xvfb, a session bus and dunst; answers the environment that reaches them. */
export async function startDesktop() {
  const children = [];
  const xvfb = start('Xvfb', [
    '-displayfd',
    '1',
    '-screen',
    '0',
    '1920x1080x24',
    '-nolisten',
    'tcp',
  ]);
  children.push(xvfb);
  const display = `:${await readLine(xvfb.stdout)}`;

  const bus = start('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  children.push(bus);
  const busAddress = await readLine(bus.stdout);

  // NO_AT_BRIDGE keeps the accessibility bus out of the journeys' way.
  const env = {
    ...process.env,
    DISPLAY: display,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
    NO_AT_BRIDGE: '1',
    // Software rendering's shader cache only adds noise to short-lived test runs.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  delete env.WAYLAND_DISPLAY;
  const dunst = start('dunst', [], { env, stdio: ['ignore', 'ignore', 'ignore'] });
  children.push(dunst);

  return {
    env,
    async stop() {
      for (const child of children.reverse()) await stopChild(child);
    },
  };
}
