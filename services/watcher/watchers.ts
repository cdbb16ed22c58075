import { useMemo } from 'react';
import { useQueries, type UseQueryResult } from '@tanstack/react-query';
import type { MangaDetail } from '../../engine/komiku/index.ts';
import { movieSlugOf } from '../../engine/oploverz/index.ts';
import type { AnimeDetail } from '../../engine/otakudesu/index.ts';
import { animeDetailQuery, mangaDetailQuery } from '../../engine/queries.ts';
import {
  setSeenChapterCount,
  setSeenEpisodeCount,
  useLibrary,
  type LibraryState,
} from '../../library/index.ts';
import {
  newItemsOf,
  pairsKey,
  sameWatched,
  type NewItemMap,
  type WatchedFavorite,
} from './newItems.ts';
import { useKeyedEffect } from './useKeyedEffect.ts';

/** How often a polling watcher reads each favorite's page again, also while the window is hidden. */
export const POLL_INTERVAL_MS = 30 * 60_000;

const POLLING = { refetchInterval: POLL_INTERVAL_MS, refetchIntervalInBackground: true } as const;

/** Movies of the second anime site never gain episodes and are not watched. */
function watchedAnime(library: LibraryState): WatchedFavorite[] {
  return library.favorites
    .filter((row) => movieSlugOf(row.animeId) === null)
    .map((row) => ({ id: row.animeId, seen: row.seenEpisodeCount }));
}

function watchedManga(library: LibraryState): WatchedFavorite[] {
  return library.mangaFavorites.map((row) => ({ id: row.mangaId, seen: row.seenChapterCount }));
}

const episodeCounts = (results: UseQueryResult<AnimeDetail>[]) =>
  results.map((result) => result.data?.episodes.length);

const chapterCounts = (results: UseQueryResult<MangaDetail>[]) =>
  results.map((result) => result.data?.chapters.length);

/**
 * The map of `favorites` from their listed counts. A favorite read for the first time without a
 * seen count gets the listed count as its baseline, after rendering, so its existing items never
 * count as new.
 */
function useNewItemMap(
  favorites: readonly WatchedFavorite[],
  counts: readonly (number | undefined)[],
  setSeen: (id: string, count: number) => void,
): NewItemMap {
  const { map, baselines } = useMemo(() => newItemsOf(favorites, counts), [favorites, counts]);
  useKeyedEffect(pairsKey(baselines), () => {
    for (const [id, count] of baselines) setSeen(id, count);
  });
  return map;
}

function useAnimeNewItems(poll = false): NewItemMap {
  const favorites = useLibrary(watchedAnime, sameWatched);
  const counts = useQueries({
    queries: favorites.map(({ id }) => ({ ...animeDetailQuery(id), ...(poll ? POLLING : {}) })),
    combine: episodeCounts,
  });
  return useNewItemMap(favorites, counts, setSeenEpisodeCount);
}

function useMangaNewItems(poll = false): NewItemMap {
  const favorites = useLibrary(watchedManga, sameWatched);
  const counts = useQueries({
    queries: favorites.map(({ id }) => ({ ...mangaDetailQuery(id), ...(poll ? POLLING : {}) })),
    combine: chapterCounts,
  });
  return useNewItemMap(favorites, counts, setSeenChapterCount);
}

/**
 * Anime id to the number of episodes its page lists beyond the seen count, for every favorite
 * of the primary site. Reads each favorite's page through the detail screens' own query, so all
 * of them share one result per title; with `poll` the page is read again every 30 minutes.
 * A hook: call it unconditionally at the top of a component.
 */
export const watchAnimeFavorites: (poll?: boolean) => NewItemMap = useAnimeNewItems;

/** Manga id to the number of chapters beyond the seen count; otherwise as `watchAnimeFavorites`. */
export const watchMangaFavorites: (poll?: boolean) => NewItemMap = useMangaNewItems;
