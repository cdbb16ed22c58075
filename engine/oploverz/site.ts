/** Addresses on the movie site and the movie ids that stand for its titles elsewhere. */
import { movieSiteOrigin } from '../registry.ts';
import { parseUrl, resolveUrl } from '../url.ts';

const MOVIE_ID_PREFIX = 'oploverz:';

/** The id under which a title of the movie site is known to the rest of the program. */
export function movieId(slug: string): string {
  return `${MOVIE_ID_PREFIX}${slug}`;
}

/** The movie site's slug inside a movie id; null for any other id. */
export function movieSlugOf(id: string): string | null {
  return id.startsWith(MOVIE_ID_PREFIX) ? id.slice(MOVIE_ID_PREFIX.length) : null;
}

/** A link resolved on the site; null unless it stays on the site's current origin. */
export function movieSiteLink(link: string | null | undefined): string | null {
  const origin = movieSiteOrigin();
  const address = resolveUrl(link, origin);
  return address && parseUrl(address)?.origin === origin ? address : null;
}

/** The slug of a title page's address ("/anime/{slug}/..."); null for any other page. */
export function titleSlugOf(address: string): string | null {
  const [first, second] = (parseUrl(address)?.pathname ?? '').split('/').filter(Boolean);
  return first === 'anime' && second ? second : null;
}
