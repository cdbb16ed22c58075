/** Addresses of the site's pages, always on the registry's current origin. */
import { animeSiteOrigin } from '../registry.ts';

/** The page at `path` (which begins with "/") on the site's current origin. */
export function sitePage(path: string): string {
  return `${animeSiteOrigin()}${path}`;
}
