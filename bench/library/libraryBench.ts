/**
 * Cost of the library store in the page that runs it: a mutation's commit (the new value, what
 * changed found and queued, its transaction issued) against writing a 100-byte value to the same
 * origin's IndexedDB; the load of the stored library against reading its records; the largest
 * library stored against the largest that local storage took. Imported by run.mjs into the
 * application's web view.
 */
import { openDB } from 'idb';
import { openLibraryDatabase, readStores } from '../../library/database.ts';
import {
  HEAVY_LIBRARY,
  heavyLibrary,
  scaledSize,
  type LibrarySize,
} from '../../library/fixtures.ts';
import { recordWatch, saveProgress, setReadingPage } from '../../library/mutations.ts';
import {
  commitLibrary,
  currentLibrary,
  exportLibraryText,
  librarySaveError,
  libraryWritten,
  loadLibrary,
} from '../../library/store.ts';

export interface Timing {
  medianMs: number;
  minMs: number;
}

const COMMITS = ['recordWatch', 'saveProgress', 'setReadingPage'] as const;

/**
 * Runs of each commit per sample. The page's clock moves in whole milliseconds, so a sample is
 * the mean over a run, which averages the clock's steps out.
 */
const RUN = 20;

export interface LibraryBenchFigures {
  size: LibrarySize;
  storedChars: number;
  rounds: number;
  /** Baseline of a commit: a 100-byte value written in a transaction of its own. */
  writeValue: Timing;
  commits: Record<(typeof COMMITS)[number], Timing>;
  /** A commit from its start until its transaction has landed. */
  landed: Record<(typeof COMMITS)[number], Timing>;
  /** Baseline of a load: the stores' records read in one transaction. */
  read: Timing;
  load: Timing;
}

function timing(samples: number[]): Timing {
  samples.sort((a, b) => a - b);
  return { medianMs: samples[samples.length >> 1], minMs: samples[0] };
}

/**
 * Page-thread time of `run` (whose writes are issued in the microtasks after it) per call, in
 * samples of RUN calls; each call's writes land before the next starts, untimed. Also the time
 * from a call's start until its writes have landed.
 */
async function timeCommits(
  rounds: number,
  run: (call: number) => void,
  landed: () => Promise<void>,
) {
  const thread: number[] = [];
  const whole: number[] = [];
  for (let sample = -1; sample < rounds; sample++) {
    let threadMs = 0;
    let wholeMs = 0;
    for (let call = 0; call < RUN; call++) {
      const start = performance.now();
      run(sample * RUN + call + RUN);
      await Promise.resolve();
      threadMs += performance.now() - start;
      await landed();
      wholeMs += performance.now() - start;
    }
    if (sample >= 0) {
      thread.push(threadMs / RUN);
      whole.push(wholeMs / RUN);
    }
  }
  return { thread: timing(thread), whole: timing(whole) };
}

/** Times of `runs` taken in turns, so that a drift of the machine touches each alike. */
async function timeInTurns(rounds: number, runs: (() => Promise<unknown>)[]): Promise<Timing[]> {
  const samples: number[][] = runs.map(() => []);
  for (let round = -2; round < rounds; round++) {
    for (const [index, run] of runs.entries()) {
      const start = performance.now();
      await run();
      if (round >= 0) samples[index].push(performance.now() - start);
    }
  }
  return samples.map(timing);
}

/** Page-thread time of writing a 100-byte value in a transaction of its own, to this origin. */
async function timeValueWrites(rounds: number) {
  const database = await openDB('tayora-library-bench', 1, {
    upgrade: (db) => db.createObjectStore('values'),
  });
  const value = 'x'.repeat(100);
  let done: Promise<void> = Promise.resolve();
  try {
    return await timeCommits(
      rounds,
      (call) => {
        const transaction = database.transaction('values', 'readwrite');
        void transaction.store.put(value, call % 10);
        done = transaction.done;
      },
      () => done,
    );
  } finally {
    database.close();
  }
}

/** The library of `size` made current and stored whole; false when the write failed. */
async function storeLibrary(size: LibrarySize): Promise<boolean> {
  await loadLibrary();
  commitLibrary(heavyLibrary(size));
  await libraryWritten();
  return librarySaveError() === null;
}

/** Measures on a library of `size`; leaves it current and stored. */
export async function runLibraryBench(
  rounds = 15,
  size: LibrarySize = HEAVY_LIBRARY,
): Promise<LibraryBenchFigures> {
  const library = heavyLibrary(size);
  if (!(await storeLibrary(size))) throw new Error('the library could not be stored');
  const writeValue = await timeValueWrites(rounds);
  const history = (call: number) => library.history[(call * 97) % library.history.length];
  const reading = library.reading[Math.floor(library.reading.length * 0.8)].chapterId;
  const measured = {
    recordWatch: await timeCommits(
      rounds,
      (call) => {
        const row = history(call);
        recordWatch(row.animeId, row.animeTitle, row.posterUrl, row.episodeId, row.episodeTitle);
      },
      libraryWritten,
    ),
    saveProgress: await timeCommits(
      rounds,
      (call) => saveProgress(library.history[Math.floor(size.history * 0.9)].episodeId, call, 1440),
      libraryWritten,
    ),
    setReadingPage: await timeCommits(
      rounds,
      (call) => setReadingPage(reading, (call % 40) + 1),
      libraryWritten,
    ),
  };
  const [read, load] = await timeInTurns(rounds, [
    async () => {
      const database = await openLibraryDatabase();
      await readStores(database);
      database.close();
    },
    loadLibrary,
  ]);
  return {
    size,
    storedChars: JSON.stringify(currentLibrary()).length,
    rounds,
    writeValue: writeValue.thread,
    commits: {
      recordWatch: measured.recordWatch.thread,
      saveProgress: measured.saveProgress.thread,
      setReadingPage: measured.setReadingPage.thread,
    },
    landed: {
      recordWatch: measured.recordWatch.whole,
      saveProgress: measured.saveProgress.whole,
      setReadingPage: measured.setReadingPage.whole,
    },
    read,
    load,
  };
}

/** Whether local storage takes `text` under a key of its own; leaves nothing behind. */
function localStorageTakes(text: string): boolean {
  const key = 'tayora:library-bench';
  try {
    localStorage.setItem(key, text);
    return true;
  } catch {
    return false;
  } finally {
    localStorage.removeItem(key);
  }
}

export interface StoredFit {
  size: LibrarySize;
  storedChars: number;
}

/**
 * The largest library of `size`'s proportions whose JSON text local storage takes, found by
 * halving the scale `steps` times (to within 1/2^steps of `size`): the ceiling of the earlier
 * versions, which kept the library there.
 */
export function localStorageCeiling(size: LibrarySize = HEAVY_LIBRARY, steps = 10): StoredFit {
  const fits = (factor: number) => {
    const text = JSON.stringify(heavyLibrary(scaledSize(size, factor)));
    return localStorageTakes(text) ? text.length : null;
  };
  let low = 0;
  let high = 1;
  for (let step = 0; step < steps; step++) {
    const middle = (low + high) / 2;
    if (fits(middle) === null) high = middle;
    else low = middle;
  }
  return { size: scaledSize(size, low), storedChars: fits(low) ?? 0 };
}

export interface LargeStore {
  size: LibrarySize;
  storedChars: number;
  /** Whether a load gave back the same library, compared by its backup text. */
  sameAfterLoad: boolean;
  writeMs: number;
  loadMs: number;
}

/**
 * Stores a library `factor` times the heavy one whole, loads it again and compares; leaves the
 * empty library.
 */
export async function storeLarge(factor: number): Promise<LargeStore> {
  const size = scaledSize(HEAVY_LIBRARY, factor);
  let start = performance.now();
  const stored = await storeLibrary(size);
  const writeMs = performance.now() - start;
  const text = exportLibraryText();
  start = performance.now();
  await loadLibrary();
  const loadMs = performance.now() - start;
  const sameAfterLoad = stored && exportLibraryText() === text;
  commitLibrary(heavyLibrary(scaledSize(size, 0)));
  await libraryWritten();
  return {
    size,
    storedChars: JSON.stringify(JSON.parse(text)).length,
    sameAfterLoad,
    writeMs,
    loadMs,
  };
}

export function formatLibraryBench(figures: LibraryBenchFigures): string {
  const ms = (timing: Timing) =>
    `median ${timing.medianMs.toFixed(2)} ms, min ${timing.minMs.toFixed(2)} ms`;
  const ratio = (timing: Timing, baseline: Timing) =>
    `${(timing.medianMs / baseline.medianMs).toFixed(2)}x`;
  const { size } = figures;
  return [
    `library: ${size.history} history rows, ${size.watchedEpisodeIds} watched ids, ` +
      `${size.progress} progress entries, ${size.reading} reading rows, ` +
      `${size.readChapterIds} read chapters, ${size.favorites} favorites`,
    `as JSON text: ${(figures.storedChars / 1e6).toFixed(2)} M characters; ` +
      `${figures.rounds} samples of ${RUN} commits each`,
    `baseline, a 100-byte value written (page thread): ${ms(figures.writeValue)}`,
    // In a fixed order: figures that crossed WebDriver come back with their keys reordered.
    ...COMMITS.map((name) => {
      const timing = figures.commits[name];
      return (
        `commit ${name} (page thread): ${ms(timing)} (${ratio(timing, figures.writeValue)}); ` +
        `until landed: ${ms(figures.landed[name])}`
      );
    }),
    `baseline, the stored records read: ${ms(figures.read)}`,
    `loadLibrary (open, read, replay, validate): ${ms(figures.load)} ` +
      `(${ratio(figures.load, figures.read)})`,
  ].join('\n');
}
