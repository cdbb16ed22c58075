import {
  DEFAULT_LIBRARY,
  idMap,
  progressMap,
  type FavoriteEntry,
  type HistoryEntry,
  type LibraryState,
  type MangaFavoriteEntry,
  type ProgressEntry,
  type ReaderLayoutEntry,
  type ReadingEntry,
} from './types.ts';

/** Small rows and libraries for the library's tests; every field can be overridden. */

export function historyRow(animeId: string, watchedAt: number, over: Partial<HistoryEntry> = {}) {
  return {
    animeId,
    animeTitle: `Judul ${animeId}`,
    posterUrl: `https://img.test/${animeId}.jpg`,
    episodeId: `${animeId}-episode-1`,
    episodeTitle: 'Episode 1',
    watchedAt,
    ...over,
  } satisfies HistoryEntry;
}

export function favoriteRow(animeId: string, addedAt: number, over: Partial<FavoriteEntry> = {}) {
  return {
    animeId,
    title: `Judul ${animeId}`,
    posterUrl: null,
    addedAt,
    seenEpisodeCount: 12,
    notifiedEpisodeCount: null,
    ...over,
  } satisfies FavoriteEntry;
}

export function readingRow(mangaId: string, readAt: number, over: Partial<ReadingEntry> = {}) {
  return {
    mangaId,
    title: `Manga ${mangaId}`,
    posterUrl: null,
    chapterId: `${mangaId}-chapter-1`,
    chapterTitle: 'Chapter 1',
    readAt,
    page: 0,
    ...over,
  } satisfies ReadingEntry;
}

export function mangaFavoriteRow(
  mangaId: string,
  addedAt: number,
  over: Partial<MangaFavoriteEntry> = {},
) {
  return {
    mangaId,
    title: `Manga ${mangaId}`,
    posterUrl: null,
    addedAt,
    seenChapterCount: 40,
    notifiedChapterCount: 40,
    ...over,
  } satisfies MangaFavoriteEntry;
}

export function progressEntry(position: number, duration: number, updatedAt: number) {
  return { position, duration, updatedAt } satisfies ProgressEntry;
}

/** The default library with some fields replaced; the maps given as plain objects. */
export function libraryWith(
  fields: Partial<Omit<LibraryState, 'progress' | 'readerLayouts'>> & {
    progress?: Record<string, ProgressEntry>;
    readerLayouts?: Record<string, ReaderLayoutEntry>;
  },
): LibraryState {
  const { progress, readerLayouts, ...rest } = fields;
  return {
    ...DEFAULT_LIBRARY,
    ...rest,
    progress: progressMap(progress),
    readerLayouts: idMap(readerLayouts),
  };
}

/** The size of a large library, for the tests and the benchmark of the store. */
export interface LibrarySize {
  history: number;
  watchedEpisodeIds: number;
  progress: number;
  reading: number;
  readChapterIds: number;
  favorites: number;
}

/** A keen user's library of a few years: 10,000 anime watched. */
export const HEAVY_LIBRARY: LibrarySize = {
  history: 10_000,
  watchedEpisodeIds: 50_000,
  progress: 10_000,
  reading: 500,
  readChapterIds: 5_000,
  favorites: 100,
};

const START = 1_700_000_000_000;

/** A library of the given size with ids, titles and poster addresses as long as typical ones. */
export function heavyLibrary(size: LibrarySize = HEAVY_LIBRARY): LibraryState {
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
    readerLayouts: idMap(),
  };
}

/** `size` with every count multiplied by `factor`, rounded down. */
export function scaledSize(size: LibrarySize, factor: number): LibrarySize {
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
