// What the benchmarks read of running processes from /proc.
import { readdirSync, readFileSync } from 'node:fs';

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
