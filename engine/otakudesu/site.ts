/** Addresses of the site's pages, always on the registry's current origin. */
import { animeSiteOrigin } from '../registry.ts';

/** The page at `path` (which begins with "/") on the site's current origin. */
export function sitePage(path: string): string {
  return `${animeSiteOrigin()}${path}`;
}

/** A list's path for a page: the list's own path for page 1 or less, else its "page/{n}/". */
export function pagedPath(listPath: string, page: number): string {
  return page > 1 ? `${listPath}page/${page}/` : listPath;
}
