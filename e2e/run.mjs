// Runs the end-to-end journeys against the real executable on a private desktop.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop } from './support/desktop.mjs';

const desktop = await startDesktop();
let status = 1;
try {
  const journeys = readdirSync('e2e/journeys')
    .filter((name) => name.endsWith('.test.mjs'))
    .map((name) => join('e2e/journeys', name));
  const run = spawnSync(
    process.execPath,
    ['--test', '--test-concurrency=1', '--test-reporter=spec', ...journeys],
    { stdio: 'inherit', env: desktop.env },
  );
  status = run.status ?? 1;
} finally {
  await desktop.stop();
}
process.exit(status);
