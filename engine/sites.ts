/** The three sites the engine reads, as the user knows them. */
import {
  animeSiteOrigin,
  mangaListingOrigin,
  mangaSiteOrigin,
  movieSiteOrigin,
  type SourceKey,
} from './registry.ts';
import { parseUrl } from './url.ts';

/** A site as the user sees it: the manga site's page host and listing host are one site. */
export type SiteKey = 'otakudesu' | 'oploverz' | 'komiku';

export const SITE_KEYS: readonly SiteKey[] = ['otakudesu', 'oploverz', 'komiku'];

/** The name every message gives a site. */
export const SITE_NAMES: Readonly<Record<SiteKey, string>> = Object.freeze({
  otakudesu: 'situs anime',
  oploverz: 'situs anime kedua',
  komiku: 'situs komik',
});

/** The site a source belongs to. */
export function siteOfSource(source: SourceKey): SiteKey {
  return source === 'komikuApi' ? 'komiku' : source;
}

/** The site whose current origin an address lies on; null for any other address. */
export function siteOfAddress(address: string): SiteKey | null {
  const origin = parseUrl(address)?.origin;
  if (origin === undefined) return null;
  if (origin === animeSiteOrigin()) return 'otakudesu';
  if (origin === movieSiteOrigin()) return 'oploverz';
  if (origin === mangaSiteOrigin() || origin === mangaListingOrigin()) return 'komiku';
  return null;
}

/** The site's name at the start of a sentence. */
export function siteNameOpening(site: SiteKey): string {
  const name = SITE_NAMES[site];
  return name.charAt(0).toUpperCase() + name.slice(1);
}
