// What the benchmarks read of running processes from /proc.
import { readdirSync, readFileSync } from 'node:fs';

/** The kernel's clock ticks a second, in which /proc counts CPU time. */
const CLOCK_TICKS = 100;

/** Every descendant of `pid`, children before their own children. */
export function childrenOf(pid) {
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

/** The application's own executables (not its helpers) that this process started, at any depth. */
export function hostProcesses() {
  const isApp = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].endsWith('/sorvani');
    } catch {
      return false;
    }
  };
  return childrenOf(process.pid).filter(isApp);
}

/** The application's process tree: the executable this run's driver started, and its helpers. */
export function appProcesses() {
  return hostProcesses().flatMap((pid) => [pid, ...childrenOf(pid)]);
}

/** The sum of `fields` of each application process's smaps_rollup, in KiB, by program name. */
function rollupByProcess(fields) {
  const found = {};
  for (const pid of appProcesses()) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const kib = fields.reduce(
        (sum, field) =>
          sum + Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0),
        0,
      );
      found[name] = (found[name] ?? 0) + kib;
    } catch {
      // gone
    }
  }
  return found;
}

/** PSS in KiB of each of the application's processes, by program name. */
export const pssByProcess = () => rollupByProcess(['Pss']);

/**
 * Anonymous memory in KiB of each of the application's processes (heaps, caches, decoded
 * pictures), by program name. Unlike PSS, which divides a library's pages among every program
 * that maps them, it does not move when another program on the machine using the same libraries
 * (another WebKit application) starts or ends.
 */
export const anonymousByProcess = () => rollupByProcess(['Anonymous']);

/** The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them. */
export const machineLoad = () =>
  readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

/** CPU seconds so far of this process's descendants, summed per command name. */
export function cpuSeconds() {
  const stats = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({
        pid: Number(entry),
        ppid: Number(fields[1]),
        name,
        ticks: +fields[11] + +fields[12],
      });
    } catch {
      // the process ended while we looked
    }
  }
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const stat of stats) {
      if (!mine.has(stat.pid) && mine.has(stat.ppid)) {
        mine.add(stat.pid);
        grew = true;
      }
    }
  }
  const sums = {};
  for (const stat of stats) {
    if (stat.pid !== process.pid && mine.has(stat.pid)) {
      sums[stat.name] = (sums[stat.name] ?? 0) + stat.ticks / CLOCK_TICKS;
    }
  }
  return sums;
}

/** CPU seconds so far of each of the application's processes (the host and its helpers), by pid. */
export function appCpuSeconds() {
  const found = {};
  for (const pid of appProcesses()) {
    try {
      const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      found[pid] = (+fields[11] + +fields[12]) / CLOCK_TICKS;
    } catch {
      // gone
    }
  }
  return found;
}
