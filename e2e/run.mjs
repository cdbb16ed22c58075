// Runs the end-to-end journeys against the real executable on a private desktop, with the
// fixture sites standing in for the network.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop } from './support/desktop.mjs';
import { COMPILED_IN_HOSTS } from './support/fixtures.mjs';
import { makeChapterPages } from './fixtures/komiku/_chapter-pages.mjs';
import { startFixtureServer } from './fixtures/server.mjs';
import { enterSandbox, prepareSandbox } from './support/sandbox.mjs';

// An optional argument picks the journeys whose file name holds it. Given none that match,
// node's test runner would look for tests everywhere, so that is refused instead.
const only = process.argv[2];
const journeys = readdirSync('e2e/journeys')
  .filter((name) => name.endsWith('.test.mjs') && (!only || name.includes(only)))
  .map((name) => join('e2e/journeys', name));
if (journeys.length === 0) {
  console.error(`No journey file name holds "${only}".`);
  process.exit(2);
}

enterSandbox({ network: true });

await makeChapterPages();
const desktop = await startDesktop();
const server = await startFixtureServer({
  virtualHosts: COMPILED_IN_HOSTS,
  idleMs: 60 * 60 * 1000,
});
const cleanUp = prepareSandbox(server.caFile);
let status;
try {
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
  cleanUp();
}
process.exit(status);
