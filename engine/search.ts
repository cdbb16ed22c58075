/**
 * Search across a title's other names: the Kitsu catalogue supplies them, each site is searched
 * under up to three of them as well, and everything is merged and ranked by title.
 */
import { fetchJson } from './fetch.ts';
import { FIXED_ORIGINS } from './registry.ts';
import { searchAnimeSite } from './otakudesu/index.ts';
import { movieSummary, searchMovieSite } from './oploverz/index.ts';
import type { AnimeSummary } from './shared/records.ts';
import {
  baseTitle,
  normalizeTitle,
  pickAlternateTitles,
  rankResults,
  type TitledItem,
} from './titles.ts';

/** The public host of the Kitsu catalogue API. */
export const KITSU_HOST = FIXED_ORIGINS.kitsu;
export const KITSU_API_BASE = `${KITSU_HOST}/api/edge`;
export const KITSU_RESULTS = 3;
export const KITSU_ACCEPT = 'application/vnd.api+json';
/** Shortest normalised base title worth looking for related titles under. */
const MIN_RELATED_KEY = 3;
/** The movie site's type word of the cards that count as related movies. */
const MOVIE_TYPE = 'Movie';

export type KitsuType = 'anime' | 'manga';

/** One site's search for one query text. */
export type SingleSearch<T extends TitledItem> = (
  query: string,
  signal?: AbortSignal,
) => Promise<T[]>;

export function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
}

/** Texts with at least one visible character, as they are. */
function visibleTexts(values: unknown[]): string[] {
  return values.filter((value): value is string => typeof value === 'string' && /\S/.test(value));
}

/** A Kitsu result's titles: romanised Japanese, canonical, English. */
function kitsuTitleList(resource: unknown): string[] {
  const attributes = record(record(resource).attributes);
  const titles = record(attributes.titles);
  return visibleTexts([titles.en_jp, attributes.canonicalTitle, titles.en]);
}

/** The titles of the Kitsu catalogue's first three results for a query, one list per result. */
export async function fetchKitsuTitles(
  query: string,
  type: KitsuType,
  signal?: AbortSignal,
): Promise<string[][]> {
  const address =
    `${KITSU_API_BASE}/${type}?filter[text]=${encodeURIComponent(query)}` +
    `&page[limit]=${KITSU_RESULTS}&fields[${type}]=canonicalTitle,titles`;
  const document = await fetchJson(address, { Accept: KITSU_ACCEPT }, signal);
  const data = record(document).data;
  const resources = Array.isArray(data) ? data.slice(0, KITSU_RESULTS) : [];
  return resources.map(kitsuTitleList);
}

/** A failure counts as `fallback` unless the caller cancelled, which is always passed on. */
export function unlessCancelled<T>(
  promise: Promise<T>,
  signal: AbortSignal | undefined,
  fallback: T,
): Promise<T> {
  return promise.catch((error: unknown) => {
    if (signal?.aborted) throw error;
    return fallback;
  });
}

/**
 * Runs a site's search under the query and, once Kitsu has named the query's other titles, under
 * up to three of those; merges the results and ranks them against the query and the first Kitsu
 * result's titles. Kitsu and the extra searches may fail without harm; the search under the query
 * itself may not.
 */
export async function searchAcrossTitles<T extends TitledItem>(
  query: string,
  type: KitsuType,
  search: SingleSearch<T>,
  signal?: AbortSignal,
): Promise<T[]> {
  const [found, kitsu] = await Promise.all([
    search(query, signal),
    unlessCancelled(fetchKitsuTitles(query, type, signal), signal, []),
  ]);
  const alternates = pickAlternateTitles(query, kitsu.flat());
  const foundUnder = await Promise.all(
    alternates.map((title) => unlessCancelled(search(title, signal), signal, [])),
  );
  return rankResults([found, ...foundUnder], [query, ...(kitsu[0] ?? [])]);
}

/** The primary site's search, widened by the titles Kitsu knows. */
export function searchAnime(query: string, signal?: AbortSignal): Promise<AnimeSummary[]> {
  return searchAcrossTitles(query, 'anime', searchAnimeSite, signal);
}

/**
 * An anime's other seasons on the primary site and its movies on the movie site: every result
 * under its base title whose normalised title contains the base's, except the anime itself and
 * movies already listed under the same title. A base too short to tell titles apart finds nothing.
 */
export async function findRelatedAnime(
  title: string,
  id: string,
  signal?: AbortSignal,
): Promise<AnimeSummary[]> {
  const base = baseTitle(title);
  const key = normalizeTitle(base);
  if (key.length < MIN_RELATED_KEY) return [];
  const [anime, cards] = await Promise.all([
    searchAnime(base, signal),
    unlessCancelled(searchMovieSite(base, signal), signal, []),
  ]);
  const related = anime.filter(
    (item) => item.id !== id && normalizeTitle(item.title).includes(key),
  );
  const listed = new Set(related.map((item) => normalizeTitle(item.title)));
  const movies = cards.filter((card) => {
    const form = normalizeTitle(card.title);
    return card.type === MOVIE_TYPE && form.includes(key) && !listed.has(form);
  });
  return [...related, ...movies.map(movieSummary)];
}
