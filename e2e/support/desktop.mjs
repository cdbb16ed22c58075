// The desktop the journeys run on: an Xvfb display, a D-Bus session bus, a notification daemon
// and a silent sound server. The demo takes the same on the display it was started from.
// Everything started here is stopped by stop().
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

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

/**
 * A sound server whose only output is a null sink: media plays with its sound, in real time,
 * and nothing is heard. Answers the server's address once its socket is there.
 */
async function startNullSound(children, folder) {
  const socket = join(folder, 'native');
  const sound = start(
    'pulseaudio',
    [
      '--daemonize=no',
      '--no-cpu-limit',
      '--use-pid-file=no',
      '--exit-idle-time=-1',
      '-n',
      '--load=module-null-sink sink_name=null',
      `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    ],
    {
      stdio: ['ignore', 'ignore', 'ignore'],
      env: { ...process.env, HOME: folder, PULSE_RUNTIME_PATH: folder, PULSE_STATE_PATH: folder },
    },
  );
  children.push(sound);
  for (let waited = 0; !existsSync(socket); waited += 50) {
    if (waited > 10000 || sound.exitCode !== null)
      throw new Error('the sound server did not start');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return `unix:${socket}`;
}

/** Starts a virtual display of its own; answers its name. */
async function startVirtualDisplay(children) {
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
  return `:${await readLine(xvfb.stdout)}`;
}

/**
 * Starts a session bus, dunst and a silent sound server, on a virtual display of its own, or on
 * the display of this process with `currentDisplay`; answers the environment that reaches them.
 */
export async function startDesktop({ currentDisplay = false } = {}) {
  const children = [];
  const display = currentDisplay ? null : await startVirtualDisplay(children);

  const bus = start('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  children.push(bus);
  const busAddress = await readLine(bus.stdout);
  const soundFolder = mkdtempSync(join(tmpdir(), 'sorvani-sound-'));
  const soundServer = await startNullSound(children, soundFolder);

  // NO_AT_BRIDGE keeps the accessibility bus out of the journeys' way.
  const env = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
    NO_AT_BRIDGE: '1',
    PULSE_SERVER: soundServer,
    // Software rendering's shader cache only adds noise to short-lived test runs.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  if (display) {
    env.DISPLAY = display;
    delete env.WAYLAND_DISPLAY;
  }
  const dunst = start('dunst', [], { env, stdio: ['ignore', 'ignore', 'ignore'] });
  children.push(dunst);

  return {
    env,
    async stop() {
      for (const child of children.reverse()) await stopChild(child);
      rmSync(soundFolder, { recursive: true, force: true });
    },
  };
}
