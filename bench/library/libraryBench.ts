/**
 * Cost of the library store on a heavy library: one mutation's commit (the new value, its whole
 * compact JSON text written to local storage) and the validation at load. Runs wherever
 * `localStorage` and `performance` exist: under Node through run.mjs, or imported by a page.
 */
import { recordWatch, saveProgress, setReadingPage } from '../../library/mutations.ts';
import {
  LIBRARY_STORAGE_KEY,
  commitLibrary,
  currentLibrary,
  librarySaveError,
  loadLibrary,
} from '../../library/store.ts';
import { progressMap, type LibraryState } from '../../library/types.ts';
import { validateLibrary } from '../../library/validate.ts';

export interface LibraryBenchSize {
  history: number;
  watchedEpisodeIds: number;
  progress: number;
  reading: number;
  readChapterIds: number;
  favorites: number;
}

export const HEAVY_LIBRARY: LibraryBenchSize = {
  history: 10_000,
  watchedEpisodeIds: 50_000,
  progress: 10_000,
  reading: 500,
  readChapterIds: 5_000,
  favorites: 100,
};

const START = 1_700_000_000_000;

/** A library of the given size with ids, titles and poster addresses as long as typical ones. */
export function heavyLibrary(size: LibraryBenchSize = HEAVY_LIBRARY): LibraryState {
  const anime = (i: number) => `judul-anime-${i}-sub-indo`;
  const episode = (i: number) =>
    `judul-${i % size.history}-episode-${Math.floor(i / size.history) + 1}-sub-indo`;
  const manga = (i: number) => `judul-manga-${i}`;
  const progress = progressMap();
  for (let i = 0; i < size.progress; i++) {
    progress[episode(i)] = { position: (i * 37) % 1400, duration: 1440.5, updatedAt: START + i };
  }
  return {
    version: 1,
    history: Array.from({ length: size.history }, (_, i) => ({
      animeId: anime(i),
      animeTitle: `Judul Anime Nomor ${i}`,
      posterUrl: `https://otakudesu.example/wp-content/uploads/2024/05/p${i}.jpg`,
      episodeId: episode(i),
      episodeTitle: `Judul Anime Nomor ${i} Episode 1 Sub Indo`,
      watchedAt: START + size.history - i,
    })),
    favorites: Array.from({ length: size.favorites }, (_, i) => ({
      animeId: anime(i),
      title: `Judul Anime Nomor ${i}`,
      posterUrl: `https://otakudesu.example/wp-content/uploads/2024/05/p${i}.jpg`,
      addedAt: START - i,
      seenEpisodeCount: 12,
      notifiedEpisodeCount: null,
    })),
    watchedEpisodeIds: Array.from({ length: size.watchedEpisodeIds }, (_, i) => episode(i)),
    progress,
    preferredQuality: 720,
    reading: Array.from({ length: size.reading }, (_, i) => ({
      mangaId: manga(i),
      title: `Judul Manga Nomor ${i}`,
      posterUrl: `https://komiku.example/uploads/${i}.jpg`,
      chapterId: `${manga(i)}-chapter-${i % 300}`,
      chapterTitle: `Chapter ${i % 300}`,
      readAt: START + size.reading - i,
      page: i % 40,
    })),
    readChapterIds: Array.from(
      { length: size.readChapterIds },
      (_, i) => `${manga(i % size.reading)}-chapter-${i}`,
    ),
    mangaFavorites: [],
  };
}

export interface Timing {
  medianMs: number;
  minMs: number;
}

const COMMITS = ['recordWatch', 'saveProgress', 'setReadingPage'] as const;

export interface LibraryBenchFigures {
  size: LibraryBenchSize;
  storedChars: number;
  rounds: number;
  /** Whether the heavy library fitted into local storage. */
  saved: boolean;
  /** Baseline of a commit: the compact JSON text of the library written to storage. */
  writeText: Timing;
  commits: Record<(typeof COMMITS)[number], Timing>;
  /** Baseline of validation: parsing the stored text. */
  parse: Timing;
  validate: Timing;
  /** Null when the storage refused the library's text, so there was nothing to load. */
  load: Timing | null;
}

function time(rounds: number, run: (round: number) => void): Timing {
  const samples: number[] = [];
  for (let round = -3; round < rounds; round++) {
    const start = performance.now();
    run(round);
    if (round >= 0) samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { medianMs: samples[samples.length >> 1], minMs: samples[0] };
}

/** Whether the storage took `text` as the stored library. */
function storeText(text: string): boolean {
  try {
    localStorage.setItem(LIBRARY_STORAGE_KEY, text);
    return true;
  } catch {
    return false;
  }
}

/** `size` with every count multiplied by `factor`, rounded down. */
export function scaledSize(size: LibraryBenchSize, factor: number): LibraryBenchSize {
  const scaled = (count: number) => Math.floor(count * factor);
  return {
    history: scaled(size.history),
    watchedEpisodeIds: scaled(size.watchedEpisodeIds),
    progress: scaled(size.progress),
    reading: scaled(size.reading),
    readChapterIds: scaled(size.readChapterIds),
    favorites: scaled(size.favorites),
  };
}

export interface StoredFit {
  size: LibraryBenchSize;
  storedChars: number;
}

/**
 * The largest library of `size`'s proportions whose text the storage takes, found by halving the
 * scale `steps` times (to within 1/2^steps of `size`). Leaves no library stored.
 */
export function largestStoredSize(size: LibraryBenchSize = HEAVY_LIBRARY, steps = 10): StoredFit {
  const fits = (factor: number) => {
    localStorage.removeItem(LIBRARY_STORAGE_KEY);
    const text = JSON.stringify(heavyLibrary(scaledSize(size, factor)));
    const stored = storeText(text);
    localStorage.removeItem(LIBRARY_STORAGE_KEY);
    return stored ? text.length : null;
  };
  const whole = fits(1);
  if (whole !== null) return { size, storedChars: whole };
  let low = 0;
  let high = 1;
  for (let step = 0; step < steps; step++) {
    const middle = (low + high) / 2;
    if (fits(middle) === null) high = middle;
    else low = middle;
  }
  return { size: scaledSize(size, low), storedChars: fits(low) ?? 0 };
}

/** Measures on the heavy library; leaves it current and stored (where it fits). */
export function runLibraryBench(rounds = 15, size: LibraryBenchSize = HEAVY_LIBRARY) {
  const library = heavyLibrary(size);
  commitLibrary(library);
  const saved = librarySaveError() === null;
  const text = JSON.stringify(library);
  // Each round writes a text that differs from the stored one, as a commit's does: a storage may
  // skip writing a value equal to the one it holds.
  const writeText = time(rounds, (round) => {
    storeText(JSON.stringify({ ...currentLibrary(), preferredQuality: round + 10 }));
  });
  const commits = {
    recordWatch: time(rounds, (round) => {
      const row = library.history[(round + 10) * 97];
      recordWatch(row.animeId, row.animeTitle, row.posterUrl, row.episodeId, row.episodeTitle);
    }),
    saveProgress: time(rounds, (round) =>
      saveProgress(library.history[9_000].episodeId, round, 1440),
    ),
    setReadingPage: time(rounds, (round) =>
      setReadingPage(library.reading[400].chapterId, round + 10),
    ),
  };
  const parse = time(rounds, () => JSON.parse(text));
  const parsed: unknown = JSON.parse(text);
  const validate = time(rounds, () => validateLibrary(parsed));
  let load: Timing | null = null;
  if (storeText(text)) load = time(rounds, () => loadLibrary());
  const figures: LibraryBenchFigures = {
    size,
    storedChars: text.length,
    rounds,
    saved,
    writeText,
    commits,
    parse,
    validate,
    load,
  };
  return figures;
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
    `stored text: ${(figures.storedChars / 1e6).toFixed(2)} M characters; ` +
      `stored: ${figures.saved ? 'yes' : 'no (storage refused it)'}; ${figures.rounds} rounds each`,
    `baseline, JSON text written: ${ms(figures.writeText)}`,
    // In a fixed order: figures that crossed WebDriver come back with their keys reordered.
    ...COMMITS.map((name) => {
      const timing = figures.commits[name];
      return `commit ${name}: ${ms(timing)} (${ratio(timing, figures.writeText)})`;
    }),
    `baseline, JSON.parse of the stored text: ${ms(figures.parse)}`,
    `validateLibrary: ${ms(figures.validate)} (${ratio(figures.validate, figures.parse)})`,
    figures.load === null
      ? 'loadLibrary (read, parse, validate): not measured, the storage refused the text'
      : `loadLibrary (read, parse, validate): ${ms(figures.load)} ` +
        `(${ratio(figures.load, figures.parse)})`,
  ].join('\n');
}
