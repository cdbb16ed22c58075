// Runs every benchmark in turn; each prints its own figures and ratios, and the headline figures
// of all of them end in one table.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SUMMARY_FILE_VARIABLE, summaryTable } from './summary.mjs';

const only = process.argv[2];
const scratch = mkdtempSync(join(tmpdir(), 'sorvani-bench-summary-'));
const summaryFile = join(scratch, 'figures.jsonl');
const env = { ...process.env, [SUMMARY_FILE_VARIABLE]: summaryFile };
let failed = false;
for (const name of readdirSync('bench').sort()) {
  const script = join('bench', name, 'run.mjs');
  if (!existsSync(script) || (only && only !== name)) continue;
  console.log(`== ${name}`);
  const run = spawnSync(process.execPath, [script], { stdio: 'inherit', env });
  failed ||= run.status !== 0;
}
const table = summaryTable(summaryFile);
rmSync(scratch, { recursive: true, force: true });
if (table) console.log(`== summary (ratios against a baseline of the same run)\n${table}`);
process.exit(failed ? 1 : 0);
