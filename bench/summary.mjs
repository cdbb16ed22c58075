// The figures that `make bench` gathers into one table at the end. Each benchmark records its
// headline figures with `recordFigure`; bench/run.mjs names a file in SORVANI_BENCH_SUMMARY, reads
// the records back once every benchmark has run and prints the table. A benchmark run alone
// records nothing.
import { appendFileSync, existsSync, readFileSync } from 'node:fs';

export const SUMMARY_FILE_VARIABLE = 'SORVANI_BENCH_SUMMARY';

/**
 * One figure: `value` against `baseline` in the same run (null where the figure stands alone), in
 * `unit`. The goal bounds the ratio from above (`maxRatio`) or below (`minRatio`) or the value
 * itself (`maxValue`), or is absent where none is set.
 * @param {{bench: string, figure: string, value: number, unit: string,
 *   baseline?: {name: string, value: number} | null, maxRatio?: number, minRatio?: number,
 *   maxValue?: number}} record
 */
export function recordFigure(record) {
  const file = process.env[SUMMARY_FILE_VARIABLE];
  if (file) appendFileSync(file, `${JSON.stringify(record)}\n`);
}

const number = (value, unit) => {
  const digits = Math.abs(value) >= 100 ? 0 : Math.abs(value) >= 10 ? 1 : 2;
  return `${value.toFixed(digits)}${unit ? ` ${unit}` : ''}`;
};

/** The row of one record: figure, value, baseline, ratio, goal, whether the goal holds. */
function row(record) {
  const { bench, figure, value, unit, baseline, maxRatio, minRatio, maxValue } = record;
  const ratio = baseline ? value / baseline.value : null;
  let goal = '—';
  let holds = '';
  if (maxRatio !== undefined && ratio !== null) {
    goal = `≤ ${maxRatio} ×`;
    holds = ratio <= maxRatio ? 'yes' : 'NO';
  } else if (minRatio !== undefined && ratio !== null) {
    goal = `≥ ${minRatio} ×`;
    holds = ratio >= minRatio ? 'yes' : 'NO';
  } else if (maxValue !== undefined) {
    goal = `≤ ${number(maxValue, unit)}`;
    holds = value <= maxValue ? 'yes' : 'NO';
  }
  return [
    `${bench}: ${figure}`,
    number(value, unit),
    baseline ? `${baseline.name} ${number(baseline.value, unit)}` : '—',
    ratio === null ? '—' : `${ratio.toFixed(2)} ×`,
    goal,
    holds,
  ];
}

/** The table of every recorded figure, in the order recorded; empty when none was. */
export function summaryTable(file) {
  if (!existsSync(file)) return '';
  const records = readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
  if (records.length === 0) return '';
  const rows = [['figure', 'value', 'baseline', 'ratio', 'goal', 'holds'], ...records.map(row)];
  const widths = rows[0].map((_, column) => Math.max(...rows.map((cells) => cells[column].length)));
  const line = (cells) =>
    cells
      .map((cell, column) => cell.padEnd(widths[column]))
      .join(' | ')
      .trimEnd();
  return [
    line(rows[0]),
    widths.map((width) => '-'.repeat(width)).join('-|-'),
    ...rows.slice(1).map(line),
  ].join('\n');
}
