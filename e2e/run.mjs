// Runs the end-to-end journeys against the real executable on a private desktop, with the
// fixture sites standing in for the network.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDesktop } from './support/desktop.mjs';
import { COMPILED_IN_HOSTS } from './support/fixtures.mjs';
import { startFixtureServer } from './fixtures/server.mjs';

const NAMESPACE_MARK = 'SORVANI_E2E_NAMESPACE';

// First pass: start again inside private mount and network namespaces, where /etc/hosts can be
// replaced and port 443 taken for this run alone, so runs never meet each other.
if (!process.env[NAMESPACE_MARK]) {
  const again = spawnSync(
    'unshare',
    ['--mount', '--net', '--propagation', 'private', process.execPath, ...process.argv.slice(1)],
    { stdio: 'inherit', env: { ...process.env, [NAMESPACE_MARK]: '1' } },
  );
  if (again.error) throw again.error;
  process.exit(again.status ?? 1);
}

const scratch = mkdtempSync(join(tmpdir(), 'sorvani-e2e-run-'));
const hosts = join(scratch, 'hosts');
writeFileSync(
  hosts,
  [
    '127.0.0.1 localhost',
    ...Object.values(COMPILED_IN_HOSTS).map((h) => `127.0.0.1 ${h}`),
    '',
  ].join('\n'),
);
execFileSync('mount', ['--bind', hosts, '/etc/hosts']);
execFileSync('ip', ['link', 'set', 'lo', 'up']);

const desktop = await startDesktop();
const server = await startFixtureServer({
  virtualHosts: COMPILED_IN_HOSTS,
  idleMs: 60 * 60 * 1000,
});
let status = 1;
try {
  const only = process.argv[2];
  const journeys = readdirSync('e2e/journeys')
    .filter((name) => name.endsWith('.test.mjs') && (!only || name.includes(only)))
    .map((name) => join('e2e/journeys', name));
  const { origins, caFile, controlUrl } = server;
  // Spawned without blocking: the fixture sites answer from this very process.
  const run = spawn(
    process.execPath,
    ['--test', '--test-concurrency=1', '--test-reporter=spec', ...journeys],
    {
      stdio: 'inherit',
      env: {
        ...desktop.env,
        SSL_CERT_FILE: caFile,
        SORVANI_FIXTURES: JSON.stringify({ origins, caFile, controlUrl }),
      },
    },
  );
  const [code] = await once(run, 'exit');
  status = code ?? 1;
} finally {
  await server.stop();
  await desktop.stop();
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(status);
