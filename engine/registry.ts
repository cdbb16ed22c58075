import { hostFetch } from '../bridge/http.ts';
import { parseUrl, resolveUrl } from './url.ts';

/** The sources the engine reads, in the order a refresh visits them. */
export const SOURCE_KEYS = ['otakudesu', 'oploverz', 'komiku', 'komikuApi'] as const;

export type SourceKey = (typeof SOURCE_KEYS)[number];

/** The current https origin of every source: no path, no trailing slash. */
export type SourceRegistry = Record<SourceKey, string>;

export const DEFAULT_ORIGINS: Readonly<SourceRegistry> = Object.freeze({
  otakudesu: 'https://otakudesu.blog',
  oploverz: 'https://vip.oploverz.ltd',
  komiku: 'https://komiku.org',
  komikuApi: 'https://api.komiku.org',
});

/** The published list of the sources' current addresses, in its raw form. */
/**
 * Services at fixed addresses, which the remote source list never moves: the Kitsu catalogue
 * (alternate titles and MyAnimeList ids) and the skip-times service.
 */
export const FIXED_ORIGINS = Object.freeze({
  kitsu: 'https://kitsu.app',
  aniskip: 'https://api.aniskip.com',
});

export const SOURCE_LIST_URL =
  'https://raw.githubusercontent.com/velmor/tayora-desktop/main/sources.json';

export const DONATE_URL_KEY = 'tayora:donate-url';

/** Local-storage key of a source's override origin. */
export function sourceDomainKey(key: SourceKey): string {
  return `tayora:${key}-domain`;
}

/**
 * Local-storage key of the origins a source had before its current one, newest first, which a
 * refresh of the source list remembers as it replaces them.
 */
export function earlierDomainsKey(key: SourceKey): string {
  return `tayora:${key}-earlier-domains`;
}

/** How many replaced origins of one source are remembered. */
const EARLIER_ORIGINS_KEPT = 8;

/** The origin of an https URL given as text; null for anything else, plain http included. */
export function httpsOrigin(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const url = parseUrl(value);
  return url?.protocol === 'https:' ? url.origin : null;
}

function storedItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function readStoredOrigins(): SourceRegistry {
  const origins = { ...DEFAULT_ORIGINS };
  for (const key of SOURCE_KEYS) {
    const stored = httpsOrigin(storedItem(sourceDomainKey(key)));
    if (stored) origins[key] = stored;
  }
  return origins;
}

function readEarlierOrigins(key: SourceKey): string[] {
  try {
    const stored: unknown = JSON.parse(storedItem(earlierDomainsKey(key)) ?? '[]');
    return Array.isArray(stored) ? stored.flatMap((entry) => httpsOrigin(entry) ?? []) : [];
  } catch {
    return [];
  }
}

function rememberEarlierOrigin(key: SourceKey, origin: string): void {
  const kept = [origin, ...readEarlierOrigins(key).filter((entry) => entry !== origin)];
  localStorage.setItem(earlierDomainsKey(key), JSON.stringify(kept.slice(0, EARLIER_ORIGINS_KEPT)));
}

let current: SourceRegistry | undefined;

/** Reads the defaults overlaid by the valid overrides kept in local storage. */
export function loadSourceRegistry(): void {
  current = readStoredOrigins();
}

function origins(): SourceRegistry {
  return (current ??= readStoredOrigins());
}

export function animeSiteOrigin(): string {
  return origins().otakudesu;
}

/** The primary anime site's form endpoint, for nonce and stream requests. */
export function formEndpointUrl(): string {
  return `${origins().otakudesu}/wp-admin/admin-ajax.php`;
}

export function movieSiteOrigin(): string {
  return origins().oploverz;
}

export function mangaSiteOrigin(): string {
  return origins().komiku;
}

export function mangaListingOrigin(): string {
  return origins().komikuApi;
}

/** The donate link the last source list published, read from storage on every call. */
export function donateUrl(): string | null {
  return storedItem(DONATE_URL_KEY);
}

function storeDonateUrl(value: unknown): void {
  const url =
    typeof value === 'string' && value.startsWith('https://') ? resolveUrl(value, value) : null;
  if (url) localStorage.setItem(DONATE_URL_KEY, url);
  else localStorage.removeItem(DONATE_URL_KEY);
}

/** The published list as an object of fields, or null when it answered an error status. */
async function readSourceList(): Promise<Record<string, unknown> | null> {
  const response = await hostFetch(SOURCE_LIST_URL);
  if (!response.ok) {
    void response.body?.cancel().catch(() => undefined);
    return null;
  }
  const parsed: unknown = JSON.parse(await response.text());
  return typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
}

/**
 * Takes over the origins of the published source list. Answers whether any origin changed, so
 * that pages cached from the old ones can be fetched again; never fails.
 */
export async function refreshSourceRegistry(): Promise<boolean> {
  let changed = false;
  try {
    const list = await readSourceList();
    if (!list) return false;
    storeDonateUrl(list.donate);
    const registry = origins();
    for (const key of SOURCE_KEYS) {
      const origin = httpsOrigin(list[key]);
      if (!origin || origin === registry[key]) continue;
      const replaced = registry[key];
      registry[key] = origin;
      changed = true;
      localStorage.setItem(sourceDomainKey(key), origin);
      rememberEarlierOrigin(key, replaced);
    }
  } catch {
    // A failed step ends the refresh; whatever earlier steps took over stays.
  }
  return changed;
}

/**
 * An address at an origin that a source had before (the origin it shipped with, or one a refresh
 * of the source list replaced), moved to that source's current origin; any other address as it
 * is. Addresses kept in the library stay readable after a site moves.
 */
export function currentAddressOf(address: string): string {
  const url = parseUrl(address);
  if (url?.protocol !== 'https:') return address;
  const registry = origins();
  if (SOURCE_KEYS.some((key) => registry[key] === url.origin)) return address;
  const movedFrom = SOURCE_KEYS.find(
    (key) => DEFAULT_ORIGINS[key] === url.origin || readEarlierOrigins(key).includes(url.origin),
  );
  return movedFrom ? `${registry[movedFrom]}${url.pathname}${url.search}${url.hash}` : address;
}
