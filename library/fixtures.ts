import {
  DEFAULT_LIBRARY,
  progressMap,
  type FavoriteEntry,
  type HistoryEntry,
  type LibraryState,
  type MangaFavoriteEntry,
  type ProgressEntry,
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

/** The default library with some fields replaced; `progress` given as a plain object. */
export function libraryWith(
  fields: Partial<Omit<LibraryState, 'progress'>> & { progress?: Record<string, ProgressEntry> },
): LibraryState {
  const { progress, ...rest } = fields;
  return { ...DEFAULT_LIBRARY, ...rest, progress: progressMap(progress) };
}
