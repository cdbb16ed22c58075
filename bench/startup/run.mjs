// Start-up to first paint and memory of the real window, against a bare WebKitGTK window in the
// same run. Prints medians of 5 runs each and the ratios; also the executable's size.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startDesktop } from '../../e2e/support/desktop.mjs';

const RUNS = 5;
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

function childrenOf(pid) {
  const result = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) result.push(Number(entry), ...childrenOf(Number(entry)));
    } catch {
      // the process ended while we looked
    }
  }
  return result;
}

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

async function measure(binary, env, probe) {
  const scratch = mkdtempSync(join(OUT, 'run-'));
  const runEnv = {
    ...env,
    XDG_DATA_HOME: join(scratch, 'data'),
    XDG_CACHE_HOME: join(scratch, 'cache'),
    BARE_DATA_DIR: join(scratch, 'bare'),
  };
  // The probe's clock and ours are both CLOCK_MONOTONIC.
  const start = monotonicMs();
  const child = spawn(binary, [], { env: runEnv, stdio: 'ignore' });
  const paintMs = Number(
    execFileSync(probe, [String(PROBE_X), String(PROBE_Y), start.toFixed(3), '20000'], {
      env: runEnv,
      encoding: 'utf8',
    }).trim(),
  );
  await new Promise((r) => setTimeout(r, 2000));
  const pss = pssKiB(child.pid);
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  await new Promise((r) => setTimeout(r, 300));
  rmSync(scratch, { recursive: true, force: true });
  return { paintMs, pss };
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
  console.log(`executable size: ${(statSync(APP).size / 1024 / 1024).toFixed(2)} MiB`);
} finally {
  await desktop.stop();
  rmSync(OUT, { recursive: true, force: true });
}
