/** Ids of the second anime site's movies carry this prefix before the movie's slug. */
const MOVIE_ID_PREFIX = 'oploverz:';

function movieSlug(id: string): string | null {
  return id.startsWith(MOVIE_ID_PREFIX) ? id.slice(MOVIE_ID_PREFIX.length) : null;
}

/** The screen of an anime: the movie screen for a movie id, else the detail screen. */
export function animePath(animeId: string): string {
  const slug = movieSlug(animeId);
  return slug === null ? `/anime/${animeId}` : `/movie/${slug}`;
}

/** The screen that plays an episode: the movie screen for a movie id, else the watch screen. */
export function watchPath(episodeId: string): string {
  const slug = movieSlug(episodeId);
  return slug === null ? `/watch/${episodeId}` : `/movie/${slug}`;
}
