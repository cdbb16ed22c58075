import { unionIds, type KeysOf } from './lists.ts';
import { commitLibrary, currentLibrary } from './store.ts';
import { sameReaderLayout } from './readerLayouts.ts';
import {
  idMap,
  progressMap,
  type FavoriteEntry,
  type MangaFavoriteEntry,
  type ReaderLayout,
} from './types.ts';

/** `rows` without the rows whose `key` is `id`; `rows` itself when none had it. */
function withoutId<T extends object>(
  rows: readonly T[],
  key: KeysOf<T, string>,
  id: string,
): readonly T[] {
  const kept = rows.filter((row) => row[key] !== id);
  return kept.length === rows.length ? rows : kept;
}

/** Adds the given ids after the present ones (flag set) or removes them (flag clear). */
function markIds(
  ids: readonly string[],
  given: readonly string[],
  flag: boolean,
): readonly string[] {
  if (flag) return unionIds(ids, given);
  const removed = new Set(given);
  const kept = ids.filter((id) => !removed.has(id));
  return kept.length === ids.length ? ids : kept;
}

/** Removes every row with the new row's id, or puts the new row first when there was none. */
function toggleRow<T extends object>(
  rows: readonly T[],
  key: KeysOf<T, string>,
  row: T,
): readonly T[] {
  const kept = withoutId(rows, key, row[key] as string);
  return kept === rows ? [row, ...rows] : kept;
}

/** The rows with `count` set on those with that id; null when the first such row holds it. */
function withSeenCount<T extends object>(
  rows: readonly T[],
  key: KeysOf<T, string>,
  countKey: KeysOf<T, number | null>,
  id: string,
  count: number,
): readonly T[] | null {
  const first = rows.find((row) => row[key] === id);
  if (first === undefined || first[countKey] === count) return null;
  return rows.map((row) => (row[key] === id ? { ...row, [countKey]: count } : row));
}

function withNotifiedCounts<T extends object>(
  rows: readonly T[],
  key: KeysOf<T, string>,
  countKey: KeysOf<T, number | null>,
  counts: Readonly<Record<string, number>>,
): readonly T[] {
  return rows.map((row) => {
    const id = row[key] as string;
    if (!Object.hasOwn(counts, id) || row[countKey] === counts[id]) return row;
    return { ...row, [countKey]: counts[id] };
  });
}

/** Puts the opened episode at the top of the history and marks it watched. */
export function recordWatch(
  animeId: string,
  animeTitle: string,
  posterUrl: string | null,
  episodeId: string,
  episodeTitle: string,
): void {
  const state = currentLibrary();
  const row = { animeId, animeTitle, posterUrl, episodeId, episodeTitle, watchedAt: Date.now() };
  commitLibrary({
    ...state,
    history: [row, ...withoutId(state.history, 'animeId', animeId)],
    watchedEpisodeIds: unionIds(state.watchedEpisodeIds, [episodeId]),
  });
}

/** Removes the anime's history rows; watched marks and progress stay. */
export function removeHistory(animeId: string): void {
  const state = currentLibrary();
  commitLibrary({ ...state, history: withoutId(state.history, 'animeId', animeId) });
}

/** Empties the history, the watched marks and the playback positions. */
export function clearHistory(): void {
  commitLibrary({
    ...currentLibrary(),
    history: [],
    watchedEpisodeIds: [],
    progress: progressMap(),
  });
}

export function markEpisodesWatched(episodeIds: readonly string[], watched: boolean): void {
  const state = currentLibrary();
  commitLibrary({
    ...state,
    watchedEpisodeIds: markIds(state.watchedEpisodeIds, episodeIds, watched),
  });
}

/**
 * Stores the playback position of an episode, unclamped. Commits nothing unless both numbers are
 * finite and the duration is greater than 0.
 */
export function saveProgress(episodeId: string, position: number, duration: number): void {
  if (!Number.isFinite(position) || !Number.isFinite(duration) || duration <= 0) return;
  const state = currentLibrary();
  const progress = progressMap(state.progress);
  progress[episodeId] = { position, duration, updatedAt: Date.now() };
  commitLibrary({ ...state, progress });
}

/** Removes the anime from the favorites, or adds it first when it is not there. */
export function toggleFavorite(
  animeId: string,
  title: string,
  posterUrl: string | null,
  seenEpisodeCount: number | null,
  notifiedEpisodeCount: number | null,
): void {
  const state = currentLibrary();
  const row: FavoriteEntry = {
    animeId,
    title,
    posterUrl,
    addedAt: Date.now(),
    seenEpisodeCount,
    notifiedEpisodeCount,
  };
  commitLibrary({ ...state, favorites: toggleRow(state.favorites, 'animeId', row) });
}

/** Commits nothing when the anime is no favorite or its first row already holds `count`. */
export function setSeenEpisodeCount(animeId: string, count: number): void {
  const state = currentLibrary();
  const favorites = withSeenCount(state.favorites, 'animeId', 'seenEpisodeCount', animeId, count);
  if (favorites !== null) commitLibrary({ ...state, favorites });
}

/** Sets the notified count of every favorite named in `counts` (anime id to count). */
export function setNotifiedEpisodeCounts(counts: Readonly<Record<string, number>>): void {
  const state = currentLibrary();
  commitLibrary({
    ...state,
    favorites: withNotifiedCounts(state.favorites, 'animeId', 'notifiedEpisodeCount', counts),
  });
}

/** Stores the preferred video height (null: the highest available) as given. */
export function setPreferredQuality(quality: number | null): void {
  commitLibrary({ ...currentLibrary(), preferredQuality: quality });
}

/**
 * Puts the opened chapter at the top of the reading list and marks it read. The page is kept
 * when the manga's row already names this chapter, else it starts at 0.
 */
export function recordReading(
  mangaId: string,
  title: string,
  posterUrl: string | null,
  chapterId: string,
  chapterTitle: string,
): void {
  const state = currentLibrary();
  const held = state.reading.find((row) => row.mangaId === mangaId);
  const page = held !== undefined && held.chapterId === chapterId ? held.page : 0;
  const row = { mangaId, title, posterUrl, chapterId, chapterTitle, readAt: Date.now(), page };
  commitLibrary({
    ...state,
    reading: [row, ...withoutId(state.reading, 'mangaId', mangaId)],
    readChapterIds: unionIds(state.readChapterIds, [chapterId]),
  });
}

/**
 * Sets the page of the first reading row of that chapter, leaving its time and place. Commits
 * nothing when no row names the chapter or its page already equals.
 */
export function setReadingPage(chapterId: string, page: number): void {
  const state = currentLibrary();
  const index = state.reading.findIndex((row) => row.chapterId === chapterId);
  if (index < 0 || state.reading[index].page === page) return;
  const reading = state.reading.with(index, { ...state.reading[index], page });
  commitLibrary({ ...state, reading });
}

/**
 * Keeps `layout` as the manga's reader layout, stamped now, which also makes it the default of
 * manga not set yet. No commit when the manga already holds that layout.
 */
export function setReaderLayout(mangaId: string, layout: ReaderLayout): void {
  const state = currentLibrary();
  const held = state.readerLayouts[mangaId];
  if (held !== undefined && sameReaderLayout(held, layout)) return;
  const { mode, direction, shift, fit } = layout;
  const readerLayouts = idMap(state.readerLayouts);
  readerLayouts[mangaId] = { mode, direction, shift, fit, updatedAt: Date.now() };
  commitLibrary({ ...state, readerLayouts });
}

export function markChaptersRead(chapterIds: readonly string[], read: boolean): void {
  const state = currentLibrary();
  commitLibrary({ ...state, readChapterIds: markIds(state.readChapterIds, chapterIds, read) });
}

/** Removes the manga's reading rows; read marks stay. */
export function removeReading(mangaId: string): void {
  const state = currentLibrary();
  commitLibrary({ ...state, reading: withoutId(state.reading, 'mangaId', mangaId) });
}

/** Empties the reading list and the read marks. */
export function clearReading(): void {
  commitLibrary({ ...currentLibrary(), reading: [], readChapterIds: [] });
}

export function toggleMangaFavorite(
  mangaId: string,
  title: string,
  posterUrl: string | null,
  seenChapterCount: number | null,
  notifiedChapterCount: number | null,
): void {
  const state = currentLibrary();
  const row: MangaFavoriteEntry = {
    mangaId,
    title,
    posterUrl,
    addedAt: Date.now(),
    seenChapterCount,
    notifiedChapterCount,
  };
  commitLibrary({ ...state, mangaFavorites: toggleRow(state.mangaFavorites, 'mangaId', row) });
}

export function setSeenChapterCount(mangaId: string, count: number): void {
  const state = currentLibrary();
  const mangaFavorites = withSeenCount(
    state.mangaFavorites,
    'mangaId',
    'seenChapterCount',
    mangaId,
    count,
  );
  if (mangaFavorites !== null) commitLibrary({ ...state, mangaFavorites });
}

/** Sets the notified count of every manga favorite named in `counts` (manga id to count). */
export function setNotifiedChapterCounts(counts: Readonly<Record<string, number>>): void {
  const state = currentLibrary();
  commitLibrary({
    ...state,
    mangaFavorites: withNotifiedCounts(
      state.mangaFavorites,
      'mangaId',
      'notifiedChapterCount',
      counts,
    ),
  });
}
