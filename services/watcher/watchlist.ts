import { animeSiteOrigin, mangaSiteOrigin } from '../../engine/registry.ts';
import { movieSlugOf } from '../../engine/oploverz/index.ts';
import type { FavoriteEntry, MangaFavoriteEntry } from '../../library/index.ts';

/** What a mobile host keeps to look for new episodes and chapters on its own. */
export interface WatchlistSnapshot {
  readonly baseUrl: string;
  readonly favorites: readonly {
    animeId: string;
    title: string;
    seenEpisodeCount: number | null;
  }[];
  readonly komikuBaseUrl: string;
  readonly mangaFavorites: readonly {
    mangaId: string;
    title: string;
    seenChapterCount: number | null;
  }[];
}

/** The snapshot of the favorites against the current site origins, as compact JSON. */
export function watchlistSnapshotText(
  favorites: readonly FavoriteEntry[],
  mangaFavorites: readonly MangaFavoriteEntry[],
): string {
  const snapshot: WatchlistSnapshot = {
    baseUrl: animeSiteOrigin(),
    favorites: favorites
      .filter(({ animeId }) => movieSlugOf(animeId) === null)
      .map(({ animeId, title, seenEpisodeCount }) => ({ animeId, title, seenEpisodeCount })),
    komikuBaseUrl: mangaSiteOrigin(),
    mangaFavorites: mangaFavorites.map(({ mangaId, title, seenChapterCount }) => ({
      mangaId,
      title,
      seenChapterCount,
    })),
  };
  return JSON.stringify(snapshot);
}
