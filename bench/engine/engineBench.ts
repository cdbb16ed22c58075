/**
 * Parse-and-extract time of the engine on large fixture pages: the document parse (the HTML
 * parser alone, the baseline) and the engine's extraction from the parsed document, each the
 * median of several rounds. Runs wherever `DOMParser` and `performance` exist: under Node with
 * jsdom, or injected into the application's page; the page texts come from `pages.ts`.
 */
import { PARSE_CASES, type ParseCase } from './cases.ts';

export interface ParseFigures {
  name: string;
  bytes: number;
  rounds: number;
  /** Documents parsed and extracted in each round. */
  batch: number;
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

/**
 * Each round parses `batch` documents of the text, then extracts from each, and counts the mean
 * of one: a page whose clock ticks coarsely (WebKit's, in whole milliseconds) needs batches.
 */
export function measureCase(
  parseCase: ParseCase,
  text: string,
  rounds: number,
  batch = 1,
): ParseFigures {
  const parser = new DOMParser();
  const parseTimes: number[] = [];
  const extractTimes: number[] = [];
  let result: unknown;
  for (let round = 0; round < WARM_UP_ROUNDS + rounds; round++) {
    const start = performance.now();
    const documents = Array.from({ length: batch }, () =>
      parser.parseFromString(text, 'text/html'),
    );
    const parsed = performance.now();
    for (const document of documents) result = parseCase.extract(document);
    const extracted = performance.now();
    if (round < WARM_UP_ROUNDS) continue;
    parseTimes.push((parsed - start) / batch);
    extractTimes.push((extracted - parsed) / batch);
  }
  return {
    name: parseCase.name,
    bytes: new TextEncoder().encode(text).length,
    rounds,
    batch,
    parseMs: median(parseTimes),
    extractMs: median(extractTimes),
    read: parseCase.describe(result),
  };
}

/** Figures of every case; `texts` holds each case's page text, in the order of the cases. */
export function runEngineBench(texts: string[], rounds: number, batch = 1): ParseFigures[] {
  return PARSE_CASES.map((parseCase, i) => measureCase(parseCase, texts[i], rounds, batch));
}

const ms = (value: number) => `${value.toFixed(2)} ms`;

export function formatEngineBench(figures: ParseFigures[]): string {
  return figures
    .map((f) =>
      [
        `${f.name} (${(f.bytes / 1024).toFixed(0)} KiB, ${f.read}, median of ${f.rounds} rounds${f.batch > 1 ? ` of ${f.batch}` : ''})`,
        `  document parse (baseline)  ${ms(f.parseMs)}`,
        `  extraction                 ${ms(f.extractMs)}   ${(f.extractMs / f.parseMs).toFixed(2)} × parse`,
        `  parse and extraction       ${ms(f.parseMs + f.extractMs)}`,
      ].join('\n'),
    )
    .join('\n');
}
