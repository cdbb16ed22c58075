// Start-up to first paint and memory of the real window, against a bare WebKitGTK window in the
// same run. Prints medians of 5 runs each and the ratios; then the CPU time that each window's
// process tree takes while it stays open and idle for a minute; also the executable's size.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startDesktop } from '../../e2e/support/desktop.mjs';
import { childrenOf } from '../processes.mjs';
import { recordFigure } from '../summary.mjs';

const RUNS = 5;
const IDLE_SECONDS = 60;
/** Time after the first paint before idling counts: the interface's first requests settle. */
const SETTLE_MS = 10_000;
const IDLE_GOAL_SECONDS = 0.5;
const APP = resolve(process.env.SORVANI_BIN ?? 'build/host/sorvani');
const OUT = mkdtempSync(join(tmpdir(), 'sorvani-bench-'));
// Inside the centred 1100 × 700 window on a 1920 × 1080 screen, away from any text.
const PROBE_X = 420;
const PROBE_Y = 200;

function compile(name, source, packages) {
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', ...packages], {
    encoding: 'utf8',
  })
    .trim()
    .split(/\s+/);
  const binary = join(OUT, name);
  execFileSync('g++', ['-O2', '-std=c++20', '-o', binary, source, ...flags]);
  return binary;
}

const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;

function pssKiB(pid) {
  let total = 0;
  for (const p of [pid, ...childrenOf(pid)]) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return total;
}

const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

/** User and system CPU seconds that `pid` and its descendants have used so far. */
function cpuSeconds(pid) {
  let ticks = 0;
  for (const p of [pid, ...childrenOf(pid)]) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone
    }
  }
  return ticks / CLOCK_TICKS;
}

/** Starts `binary` in fresh data folders; answers the child, its environment and a clean-up. */
function start(binary, env) {
  const scratch = mkdtempSync(join(OUT, 'run-'));
  const runEnv = {
    ...env,
    XDG_DATA_HOME: join(scratch, 'data'),
    XDG_CACHE_HOME: join(scratch, 'cache'),
    BARE_DATA_DIR: join(scratch, 'bare'),
  };
  const child = spawn(binary, [], { env: runEnv, stdio: 'ignore' });
  const stop = async () => {
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    await new Promise((r) => setTimeout(r, 300));
    rmSync(scratch, { recursive: true, force: true });
  };
  return { child, runEnv, stop };
}

/** Milliseconds from `startMs` until the probe sees the window painted. */
function paintedAfter(probe, startMs, env) {
  // The probe's clock and ours are both CLOCK_MONOTONIC.
  return Number(
    execFileSync(probe, [String(PROBE_X), String(PROBE_Y), startMs.toFixed(3), '20000'], {
      env,
      encoding: 'utf8',
    }).trim(),
  );
}

async function measure(binary, env, probe) {
  const startMs = monotonicMs();
  const { child, runEnv, stop } = start(binary, env);
  const paintMs = paintedAfter(probe, startMs, runEnv);
  await new Promise((r) => setTimeout(r, 2000));
  const pss = pssKiB(child.pid);
  await stop();
  return { paintMs, pss };
}

/** CPU seconds that the window's process tree uses while it stays open and idle. */
async function idleCpu(binary, env, probe) {
  const { child, runEnv, stop } = start(binary, env);
  paintedAfter(probe, monotonicMs(), runEnv);
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const before = cpuSeconds(child.pid);
  await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
  const used = cpuSeconds(child.pid) - before;
  await stop();
  return used;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const desktop = await startDesktop();
try {
  const probe = compile('paint_probe', 'bench/startup/paint_probe.cpp', ['x11']);
  const bare = compile('bare_window', 'bench/startup/bare_window.cpp', [
    'gtk+-3.0',
    'webkit2gtk-4.1',
  ]);
  const results = { app: [], bare: [] };
  for (let i = 0; i < RUNS; i++) {
    // Interleaved, so drift on the machine touches both alike.
    results.bare.push(await measure(bare, desktop.env, probe));
    results.app.push(await measure(APP, desktop.env, probe));
  }
  const appPaint = median(results.app.map((r) => r.paintMs));
  const barePaint = median(results.bare.map((r) => r.paintMs));
  const appPss = median(results.app.map((r) => r.pss));
  const barePss = median(results.bare.map((r) => r.pss));
  console.log(
    `start-up to first paint: app ${appPaint.toFixed(0)} ms, bare ${barePaint.toFixed(0)} ms, ratio ${(appPaint / barePaint).toFixed(2)}`,
  );
  console.log(
    `memory (PSS, process tree): app ${(appPss / 1024).toFixed(1)} MiB, bare ${(barePss / 1024).toFixed(1)} MiB, ratio ${(appPss / barePss).toFixed(2)}`,
  );
  recordFigure({
    bench: 'startup',
    figure: 'start-up to first paint',
    value: appPaint,
    unit: 'ms',
    baseline: { name: 'bare window', value: barePaint },
  });
  recordFigure({
    bench: 'startup',
    figure: 'memory, PSS of the process tree',
    value: appPss / 1024,
    unit: 'MiB',
    baseline: { name: 'bare window', value: barePss / 1024 },
    maxRatio: 1.0,
  });

  const bareIdle = await idleCpu(bare, desktop.env, probe);
  const appIdle = await idleCpu(APP, desktop.env, probe);
  console.log(
    `CPU while open and idle for ${IDLE_SECONDS} s: app ${appIdle.toFixed(2)} s, ` +
      `bare ${bareIdle.toFixed(2)} s (goal ≤ ${IDLE_GOAL_SECONDS} s for the app)`,
  );
  recordFigure({
    bench: 'startup',
    figure: `CPU while idle for ${IDLE_SECONDS} s`,
    value: appIdle,
    unit: 's',
    baseline: { name: 'bare window', value: bareIdle },
    maxValue: IDLE_GOAL_SECONDS,
  });
  console.log(`executable size: ${(statSync(APP).size / 1024 / 1024).toFixed(2)} MiB`);
} finally {
  await desktop.stop();
  rmSync(OUT, { recursive: true, force: true });
}
