/**
 * Screen paths of the things the sites name. Ids come from pages and may hold any character, so
 * each goes into its path segment percent-encoded: an id with "?", "#", "%" or "/" stays one
 * segment and reaches its screen's route parameter unchanged.
 */
import { movieSlugOf } from '../../engine/oploverz/index.ts';

function screenPath(screen: string, id: string): string {
  return `/${screen}/${encodeURIComponent(id)}`;
}

/** The screen of an anime: the movie screen for a movie id, else the detail screen. */
export function animePath(animeId: string): string {
  const slug = movieSlugOf(animeId);
  return slug === null ? screenPath('anime', animeId) : screenPath('movie', slug);
}

/** The screen that plays an episode: the movie screen for a movie id, else the watch screen. */
export function watchPath(episodeId: string): string {
  const slug = movieSlugOf(episodeId);
  return slug === null ? screenPath('watch', episodeId) : screenPath('movie', slug);
}

/**
 * The watch screen of a downloaded episode, a movie's too: it plays the file without asking any
 * site, and sends a movie whose file is gone to the movie's own screen.
 */
export function downloadWatchPath(episodeId: string): string {
  return screenPath('watch', episodeId);
}

export function genrePath(genreId: string): string {
  return screenPath('genres', genreId);
}

export function mangaPath(mangaId: string): string {
  return screenPath('manga', mangaId);
}

/** The reader of a chapter. */
export function readPath(chapterId: string): string {
  return screenPath('read', chapterId);
}
