import { useMemo } from 'react';
import {
  useQueries,
  type QueryKey,
  type UseQueryOptions,
  type UseQueryResult,
} from '@tanstack/react-query';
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
import { BACKGROUND_OBSERVER } from '../backgroundQuery.ts';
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

/** What a watcher reads of one kind of favorite, and where it keeps the count seen. */
interface WatchedKind<Detail, Key extends QueryKey> {
  readonly favorites: (library: LibraryState) => WatchedFavorite[];
  readonly detailQuery: (id: string) => UseQueryOptions<Detail, Error, Detail, Key>;
  /** The count the watcher keeps of a page, instead of the page. */
  readonly count: (detail: Detail) => number;
  readonly setSeen: (id: string, count: number) => void;
}

const ANIME = {
  favorites: watchedAnime,
  detailQuery: animeDetailQuery,
  count: (detail: AnimeDetail) => detail.episodes.length,
  setSeen: setSeenEpisodeCount,
};

const MANGA = {
  favorites: watchedManga,
  detailQuery: mangaDetailQuery,
  count: (detail: MangaDetail) => detail.chapters.length,
  setSeen: setSeenChapterCount,
};

const countsOf = (results: UseQueryResult<number>[]) => results.map((result) => result.data);

/**
 * The new-item map of one kind of favorite. A favorite read for the first time without a seen
 * count gets the listed count as its baseline, after rendering, so its existing items never
 * count as new.
 */
function useWatch<Detail, Key extends QueryKey>(
  kind: WatchedKind<Detail, Key>,
  poll: boolean,
): NewItemMap {
  const favorites = useLibrary(kind.favorites, sameWatched);
  const counts = useQueries({
    queries: favorites.map(({ id }) => ({
      ...kind.detailQuery(id),
      ...BACKGROUND_OBSERVER,
      ...(poll ? POLLING : {}),
      select: kind.count,
    })),
    combine: countsOf,
  });
  const { map, baselines } = useMemo(() => newItemsOf(favorites, counts), [favorites, counts]);
  useKeyedEffect(pairsKey(baselines), () => {
    for (const [id, count] of baselines) kind.setSeen(id, count);
  });
  return map;
}

/**
 * Anime id to the number of episodes its page lists beyond the seen count, for every favorite
 * of the primary site. Reads each favorite's page through the detail screens' own query, so all
 * of them share one result per title, as a background reader: once, and with `poll` again
 * every 30 minutes.
 */
export function useWatchAnimeFavorites(poll = false): NewItemMap {
  return useWatch(ANIME, poll);
}

/** Manga id to the number of chapters beyond the seen count; otherwise as `useWatchAnimeFavorites`. */
export function useWatchMangaFavorites(poll = false): NewItemMap {
  return useWatch(MANGA, poll);
}
