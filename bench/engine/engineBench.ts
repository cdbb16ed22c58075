/**
 * Parse-and-extract time of the engine on large fixture pages: the document parse (the HTML
 * parser alone, the baseline) and the engine's extraction from the parsed document, each the
 * median of several rounds. Runs wherever `DOMParser` and `performance` exist.
 */
import { respond } from '../../e2e/fixtures/routes.mjs';
import { FIXTURE_ORIGINS } from '../../engine/testing/fixtureHttp.ts';
import { PARSE_CASES, type ParseCase } from './cases.ts';

export interface ParseFigures {
  name: string;
  bytes: number;
  rounds: number;
  parseMs: number;
  extractMs: number;
  read: string;
}

const WARM_UP_ROUNDS = 3;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** The page's text as the fixture sites serve it, origins filled in. */
function pageText({ site, path }: ParseCase): string {
  const reply = respond({ site, method: 'GET', path }, { origins: { ...FIXTURE_ORIGINS } });
  if (reply.status !== 200) throw new Error(`${site} ${path} answered ${reply.status}`);
  return new TextDecoder().decode(reply.body);
}

export function measureCase(parseCase: ParseCase, rounds: number): ParseFigures {
  const text = pageText(parseCase);
  const parser = new DOMParser();
  const parseTimes: number[] = [];
  const extractTimes: number[] = [];
  let result: unknown;
  for (let round = 0; round < WARM_UP_ROUNDS + rounds; round++) {
    const start = performance.now();
    const document = parser.parseFromString(text, 'text/html');
    const parsed = performance.now();
    result = parseCase.extract(document);
    const extracted = performance.now();
    if (round < WARM_UP_ROUNDS) continue;
    parseTimes.push(parsed - start);
    extractTimes.push(extracted - parsed);
  }
  return {
    name: parseCase.name,
    bytes: new TextEncoder().encode(text).length,
    rounds,
    parseMs: median(parseTimes),
    extractMs: median(extractTimes),
    read: parseCase.describe(result),
  };
}

export function runEngineBench(rounds: number): ParseFigures[] {
  return PARSE_CASES.map((parseCase) => measureCase(parseCase, rounds));
}

const ms = (value: number) => `${value.toFixed(2)} ms`;

export function formatEngineBench(figures: ParseFigures[]): string {
  return figures
    .map((f) =>
      [
        `${f.name} (${(f.bytes / 1024).toFixed(0)} KiB, ${f.read}, median of ${f.rounds} rounds)`,
        `  document parse (baseline)  ${ms(f.parseMs)}`,
        `  extraction                 ${ms(f.extractMs)}   ${(f.extractMs / f.parseMs).toFixed(2)} × parse`,
        `  parse and extraction       ${ms(f.parseMs + f.extractMs)}`,
      ].join('\n'),
    )
    .join('\n');
}
