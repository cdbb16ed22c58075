import { unionIds, type KeysOf } from './lists.ts';
import { idMap, type LibraryState } from './types.ts';

/** Gives `current` itself when `merged` holds the same rows in the same order. */
function shareIfSame<T>(current: readonly T[], merged: readonly T[]): readonly T[] {
  if (current.length !== merged.length) return merged;
  return merged.every((row, index) => row === current[index]) ? current : merged;
}

/**
 * Current rows, then incoming rows, ordered newest first by `stamp` in a stable sort (on equal
 * stamps current rows stay ahead), keeping only the first row of each id.
 */
function mergeRows<T>(
  current: readonly T[],
  incoming: readonly T[],
  id: KeysOf<T, string>,
  stamp: KeysOf<T, number>,
): readonly T[] {
  const time = (row: T) => row[stamp] as number;
  const ordered = [...current, ...incoming].sort((a, b) =>
    time(a) > time(b) ? -1 : time(a) < time(b) ? 1 : 0,
  );
  const seen = new Set<unknown>();
  const merged = ordered.filter((row) => !seen.has(row[id]) && seen.add(row[id]));
  return shareIfSame(current, merged);
}

type StampedMap = Readonly<Record<string, { readonly updatedAt: number }>>;

/** Per id the later save wins; a tie keeps the current entry. */
function mergeStamped<M extends StampedMap>(current: M, incoming: M): M {
  const merged = idMap(current);
  let changed = false;
  for (const id of Object.keys(incoming)) {
    const entry = incoming[id];
    const held = merged[id];
    if (held === undefined || entry.updatedAt > held.updatedAt) {
      merged[id] = entry;
      changed = true;
    }
  }
  return changed ? (merged as M) : current;
}

/**
 * Merges an incoming library (a backup) into the current one: per id the row with the later time
 * stamp wins whole (a tie keeps the current row), positions and reader layouts by id the later
 * save, id lists are united, and the current preferred
 * quality stays unless it is none. Nothing but duplicates is removed; unchanged lists and rows are
 * shared with `current`.
 */
export function mergeLibraries(current: LibraryState, incoming: LibraryState): LibraryState {
  return {
    version: 1,
    history: mergeRows(current.history, incoming.history, 'animeId', 'watchedAt'),
    favorites: mergeRows(current.favorites, incoming.favorites, 'animeId', 'addedAt'),
    watchedEpisodeIds: unionIds(current.watchedEpisodeIds, incoming.watchedEpisodeIds),
    preferredQuality: current.preferredQuality ?? incoming.preferredQuality,
    progress: mergeStamped(current.progress, incoming.progress),
    reading: mergeRows(current.reading, incoming.reading, 'mangaId', 'readAt'),
    readChapterIds: unionIds(current.readChapterIds, incoming.readChapterIds),
    mangaFavorites: mergeRows(
      current.mangaFavorites,
      incoming.mangaFavorites,
      'mangaId',
      'addedAt',
    ),
    readerLayouts: mergeStamped(current.readerLayouts, incoming.readerLayouts),
  };
}
