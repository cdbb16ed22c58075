import { movieSlugOf } from '../../engine/oploverz/index.ts';

/** The screen of an anime: the movie screen for a movie id, else the detail screen. */
export function animePath(animeId: string): string {
  const slug = movieSlugOf(animeId);
  return slug === null ? `/anime/${animeId}` : `/movie/${slug}`;
}

/** The screen that plays an episode: the movie screen for a movie id, else the watch screen. */
export function watchPath(episodeId: string): string {
  const slug = movieSlugOf(episodeId);
  return slug === null ? `/watch/${episodeId}` : `/movie/${slug}`;
}
