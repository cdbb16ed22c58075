import fc from 'fast-check';
import {
  chapterLabel,
  chapterNumberOf,
  durationText,
  episodeLabel,
  episodeNumberOf,
  fallbackNumberOf,
  normalizeDayName,
  scoreOf,
  mangaStatusText,
  statusText,
} from '../shared/siteText.ts';
import { hostileText } from './pageMutations.ts';

/** Cases per reading: a few in every test run, many more under `make fuzz-engine`. */
const RUNS = Number(process.env.FUZZ_RUNS) || 10;
const SEED = process.env.FUZZ_SEED ? Number(process.env.FUZZ_SEED) : undefined;

/** The words these readings look for, so that the texts reach their patterns' every branch. */
const SITE_WORDS = [
  'Episode ',
  'episode',
  'Chapter ',
  ' per ep.',
  'per',
  'ep',
  ' hr.',
  'min.',
  ' ',
  '\t',
  '.',
  '12',
  '0',
  '9'.repeat(400),
  'Ongoing',
  "Jum'at",
];

/** Site words and hostile texts run together, in any number and order. */
const siteText = fc
  .array(fc.oneof(fc.constantFrom(...SITE_WORDS), hostileText), { maxLength: 12 })
  .map((pieces) => pieces.join(''));

type Reading = (text: string) => unknown;

const NUMBER_READINGS: [string, Reading][] = [
  ['episodeNumberOf', episodeNumberOf],
  ['fallbackNumberOf', fallbackNumberOf],
  ['chapterNumberOf', chapterNumberOf],
  ['scoreOf', scoreOf],
];

const TEXT_READINGS: [string, Reading][] = [
  ['episodeLabel', episodeLabel],
  ['chapterLabel', chapterLabel],
  ['durationText', (text) => durationText(text)],
  ['durationText without the per-episode ending', (text) => durationText(text, false)],
  ['statusText', statusText],
  ['mangaStatusText', mangaStatusText],
  ['normalizeDayName', normalizeDayName],
];

describe('readings of site texts on hostile texts', () => {
  it.each(NUMBER_READINGS)('%s answers a finite number or null', (_name, read) => {
    fc.assert(
      fc.property(siteText, (text) => {
        const number = read(text);
        expect(number === null || Number.isFinite(number)).toBe(true);
      }),
      { numRuns: RUNS, seed: SEED },
    );
  });

  it.each(TEXT_READINGS)('%s answers a text', (_name, read) => {
    fc.assert(
      fc.property(siteText, (text) => {
        expect(typeof read(text)).toBe('string');
      }),
      { numRuns: RUNS, seed: SEED },
    );
  });
});
