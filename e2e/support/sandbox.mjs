// A private view of the machine for a run against the fixture sites: inside a mount namespace
// (and, for tests, a network namespace of its own) the names compiled into the application
// resolve to the loopback address and the fixture CA joins the system's trusted certificates,
// for the host's HTTP service and the web view alike. Nothing outside the run is touched.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { COMPILED_IN_HOSTS } from './fixtures.mjs';

const SANDBOX_MARK = 'SORVANI_SANDBOXED';
const SYSTEM_BUNDLE = '/etc/ssl/certs/ca-certificates.crt';

/**
 * Runs this script again inside the namespaces unless it already is, and exits with its
 * status. `network` also gives the run its own loopback, so parallel runs never share ports.
 */
export function enterSandbox({ network }) {
  const entered = process.env[SANDBOX_MARK];
  if (entered) {
    if (entered === 'net') {
      execFileSync('ip', ['link', 'set', 'lo', 'up']);
      // With nothing but 127.0.0.1 the web view's resolver counts the machine as having no
      // IPv4 network and looks no name up, even one in /etc/hosts; one more address fixes that.
      execFileSync('ip', ['addr', 'add', '10.203.0.1/32', 'dev', 'lo']);
    }
    return;
  }
  const flags = ['--mount', '--propagation', 'private', ...(network ? ['--net'] : [])];
  const again = spawnSync('unshare', [...flags, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, [SANDBOX_MARK]: network ? 'net' : 'mount' },
  });
  if (again.error) throw again.error;
  process.exit(again.status ?? 1);
}

/** Points the compiled-in names at 127.0.0.1 and trusts `caFile`; answers a clean-up. */
export function prepareSandbox(caFile) {
  const scratch = mkdtempSync(join(tmpdir(), 'sorvani-sandbox-'));
  const hosts = join(scratch, 'hosts');
  writeFileSync(
    hosts,
    ['127.0.0.1 localhost', ...Object.values(COMPILED_IN_HOSTS).map((h) => `127.0.0.1 ${h}`)]
      .join('\n')
      .concat('\n'),
  );
  execFileSync('mount', ['--bind', hosts, '/etc/hosts']);
  const bundle = join(scratch, 'ca-certificates.crt');
  writeFileSync(bundle, readFileSync(SYSTEM_BUNDLE, 'utf8') + '\n' + readFileSync(caFile, 'utf8'));
  execFileSync('mount', ['--bind', bundle, SYSTEM_BUNDLE]);
  return () => rmSync(scratch, { recursive: true, force: true });
}
