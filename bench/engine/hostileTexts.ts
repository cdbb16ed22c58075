/**
 * Time of the engine's text patterns on hostile texts of 20,000 characters, against the same
 * call on a plain text of the same length (the baseline): a pattern that is linear keeps the
 * ratio near 1, one that backtracks or moves quadratically makes it grow with the length.
 */
import { readGenreCard, searchResultTitle } from '../../engine/otakudesu/cards.ts';
import { playerFrameSrc } from '../../engine/shared/players.ts';
import { baseTitle } from '../../engine/titles.ts';

const LENGTH = 20_000;
const plain = 'Kisah '.repeat(LENGTH / 6);

function genreCardEpisodes(text: string): unknown {
  const document = new DOMParser().parseFromString(
    '<div><div class="col-anime-eps"></div></div>',
    'text/html',
  );
  const card = document.body.firstElementChild as Element;
  (card.firstElementChild as Element).textContent = text;
  return readGenreCard(card).episodeText;
}

const CASES: [string, (text: string) => unknown, string][] = [
  ['search title, 20,000 spaces', searchResultTitle, `Kisah${' '.repeat(LENGTH)}x`],
  ['search title, repeated "(Episode "', searchResultTitle, `${'(Episode '.repeat(LENGTH / 9)})x`],
  ['base title, 20,000 spaces', baseTitle, `Kisah${' '.repeat(LENGTH)}x`],
  ['base title, repeated " movie"', baseTitle, `Kisah${' movie'.repeat(LENGTH / 6)}\nx`],
  ['genre card episodes, one long word', genreCardEpisodes, 'a'.repeat(LENGTH)],
  ['player frame, repeated "<iframe "', playerFrameSrc, '<iframe '.repeat(LENGTH / 8)],
];

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

function timeOf(run: (text: string) => unknown, text: string, rounds: number): number {
  const times: number[] = [];
  for (let round = 0; round < rounds + 2; round++) {
    const start = performance.now();
    run(text);
    if (round >= 2) times.push(performance.now() - start);
  }
  return median(times);
}

export function formatHostileTexts(rounds: number): string {
  return CASES.map(([name, run, hostile]) => {
    const hostileMs = timeOf(run, hostile, rounds);
    const plainMs = timeOf(run, plain, rounds);
    return `${name}: ${hostileMs.toFixed(3)} ms (plain text ${plainMs.toFixed(3)} ms, ${(hostileMs / plainMs).toFixed(1)} ×)`;
  }).join('\n');
}
