// Runs every benchmark in turn; each prints its own figures and ratios.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const only = process.argv[2];
let failed = false;
for (const name of readdirSync('bench').sort()) {
  const script = join('bench', name, 'run.mjs');
  if (!existsSync(script) || (only && only !== name)) continue;
  console.log(`== ${name}`);
  const run = spawnSync(process.execPath, [script], { stdio: 'inherit' });
  failed ||= run.status !== 0;
}
process.exit(failed ? 1 : 0);
