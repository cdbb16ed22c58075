import {
  idMap,
  progressMap,
  type FavoriteEntry,
  type HistoryEntry,
  type LibraryState,
  type MangaFavoriteEntry,
  type ProgressMap,
  type ReaderLayoutMap,
  type ReadingEntry,
} from './types.ts';

type JsonObject = { readonly [key: string]: unknown };

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A string of length 1 or more; white space counts. */
function isText(value: unknown): value is string {
  return typeof value === 'string' && value.length > 0;
}

/** A number that is neither NaN nor infinite; numeric strings are not numbers. */
function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function count(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : null;
}

function poster(value: unknown): string | null {
  return isText(value) ? value : null;
}

function historyRow(row: JsonObject): HistoryEntry | null {
  const { animeId, animeTitle, episodeId, episodeTitle, watchedAt } = row;
  if (!isText(animeId) || !isText(animeTitle) || !isText(episodeId)) return null;
  if (!isFiniteNumber(watchedAt)) return null;
  return {
    animeId,
    animeTitle,
    posterUrl: poster(row.posterUrl),
    episodeId,
    episodeTitle: isText(episodeTitle) ? episodeTitle : episodeId,
    watchedAt,
  };
}

function favoriteRow(row: JsonObject): FavoriteEntry | null {
  const { animeId, title, addedAt } = row;
  if (!isText(animeId) || !isText(title) || !isFiniteNumber(addedAt)) return null;
  return {
    animeId,
    title,
    posterUrl: poster(row.posterUrl),
    addedAt,
    seenEpisodeCount: count(row.seenEpisodeCount),
    notifiedEpisodeCount: count(row.notifiedEpisodeCount),
  };
}

function readingRow(row: JsonObject): ReadingEntry | null {
  const { mangaId, title, chapterId, chapterTitle, readAt } = row;
  if (!isText(mangaId) || !isText(title) || !isText(chapterId)) return null;
  if (!isFiniteNumber(readAt)) return null;
  return {
    mangaId,
    title,
    posterUrl: poster(row.posterUrl),
    chapterId,
    chapterTitle: isText(chapterTitle) ? chapterTitle : chapterId,
    readAt,
    page: count(row.page) ?? 0,
  };
}

function mangaFavoriteRow(row: JsonObject): MangaFavoriteEntry | null {
  const { mangaId, title, addedAt } = row;
  if (!isText(mangaId) || !isText(title) || !isFiniteNumber(addedAt)) return null;
  return {
    mangaId,
    title,
    posterUrl: poster(row.posterUrl),
    addedAt,
    seenChapterCount: count(row.seenChapterCount),
    notifiedChapterCount: count(row.notifiedChapterCount),
  };
}

/** Keeps the elements that pass `rebuild`, each rebuilt with exactly its entry's fields. */
function rows<T>(value: unknown, rebuild: (row: JsonObject) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const kept: T[] = [];
  for (const element of value) {
    const row = isObject(element) ? rebuild(element) : null;
    if (row !== null) kept.push(row);
  }
  return kept;
}

/** Non-empty ids in their order, each once (the first occurrence stays). */
function ids(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const unique = new Set<string>();
  for (const element of value) if (isText(element)) unique.add(element);
  return [...unique];
}

function progress(value: unknown): ProgressMap {
  const map = progressMap();
  if (!isObject(value)) return map;
  for (const episodeId of Object.keys(value)) {
    const entry = value[episodeId];
    if (episodeId === '' || !isObject(entry)) continue;
    const { position, duration, updatedAt } = entry;
    if (!isFiniteNumber(position) || !isFiniteNumber(duration) || !isFiniteNumber(updatedAt)) {
      continue;
    }
    if (duration <= 0) continue;
    map[episodeId] = { position: Math.min(Math.max(position, 0), duration), duration, updatedAt };
  }
  return map;
}

const READER_MODES: readonly unknown[] = ['strip', 'paged', 'spread'];

/**
 * Reader layouts by manga id. An entry needs a known mode and a finite `updatedAt`; a direction
 * or fit of another kind takes its default (right to left, fit to height), and the shift is on
 * only when it is `true`.
 */
function readerLayouts(value: unknown): ReaderLayoutMap {
  const map = idMap<ReaderLayoutMap[string]>();
  if (!isObject(value)) return map;
  for (const mangaId of Object.keys(value)) {
    const entry = value[mangaId];
    if (mangaId === '' || !isObject(entry)) continue;
    const { mode, direction, shift, fit, updatedAt } = entry;
    if (!READER_MODES.includes(mode) || !isFiniteNumber(updatedAt)) continue;
    map[mangaId] = {
      mode: mode as ReaderLayoutMap[string]['mode'],
      direction: direction === 'ltr' ? 'ltr' : 'rtl',
      shift: shift === true,
      fit: fit === 'width' ? 'width' : 'height',
      updatedAt,
    };
  }
  return map;
}

/**
 * Turns any parsed JSON value into a library, or null when it is not one (not an object, or a
 * `version` other than the number 1). Within an accepted value, rows and ids that fail their
 * test are dropped and fields of the wrong kind take their empty value; nothing is reported.
 * Duplicate rows stay; duplicate ids in the two id lists go.
 */
export function validateLibrary(value: unknown): LibraryState | null {
  if (!isObject(value) || value.version !== 1) return null;
  const quality = value.preferredQuality;
  return {
    version: 1,
    history: rows(value.history, historyRow),
    favorites: rows(value.favorites, favoriteRow),
    watchedEpisodeIds: ids(value.watchedEpisodeIds),
    progress: progress(value.progress),
    preferredQuality:
      typeof quality === 'number' && Number.isInteger(quality) && quality > 0 ? quality : null,
    reading: rows(value.reading, readingRow),
    readChapterIds: ids(value.readChapterIds),
    mangaFavorites: rows(value.mangaFavorites, mangaFavoriteRow),
    readerLayouts: readerLayouts(value.readerLayouts),
  };
}
