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

export interface LibraryBenchFigures {
  size: LibraryBenchSize;
  storedChars: number;
  rounds: number;
  /** Whether the heavy library fitted into local storage. */
  saved: boolean;
  /** Baseline of a commit: the compact JSON text of the library written to storage. */
  writeText: Timing;
  commits: Record<'recordWatch' | 'saveProgress' | 'setReadingPage', Timing>;
  /** Baseline of validation: parsing the stored text. */
  parse: Timing;
  validate: Timing;
  load: Timing;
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

/** Measures on the heavy library; leaves it current and stored (where it fits). */
export function runLibraryBench(rounds = 15, size: LibraryBenchSize = HEAVY_LIBRARY) {
  const library = heavyLibrary(size);
  commitLibrary(library);
  const saved = librarySaveError() === null;
  const text = JSON.stringify(library);
  const writeText = time(rounds, () => {
    try {
      localStorage.setItem(LIBRARY_STORAGE_KEY, JSON.stringify(currentLibrary()));
    } catch {
      // A full storage costs the same serialisation; the figure still holds.
    }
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
  localStorage.setItem(LIBRARY_STORAGE_KEY, text);
  const load = time(rounds, () => loadLibrary());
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
    ...Object.entries(figures.commits).map(
      ([name, timing]) => `commit ${name}: ${ms(timing)} (${ratio(timing, figures.writeText)})`,
    ),
    `baseline, JSON.parse of the stored text: ${ms(figures.parse)}`,
    `validateLibrary: ${ms(figures.validate)} (${ratio(figures.validate, figures.parse)})`,
    `loadLibrary (read, parse, validate): ${ms(figures.load)} (${ratio(figures.load, figures.parse)})`,
  ].join('\n');
}
