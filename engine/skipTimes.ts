/**
 * Where an episode's opening, ending and recap lie: the skip-times service answers by the
 * series' MyAnimeList id, which the Kitsu catalogue maps from a title that matches the site's
 * title exactly in its comparison form. The queries of these requests turn every failure but the
 * caller's cancellation into no id and no intervals.
 */
import { fetchJson } from './fetch.ts';
import { FIXED_ORIGINS } from './registry.ts';
import { KITSU_ACCEPT, KITSU_API_BASE, KITSU_RESULTS, record } from './search.ts';
import { normalizeTitle } from './titles.ts';

export const SKIP_TIMES_API_BASE = `${FIXED_ORIGINS.aniskip}/v2/skip-times`;

/** Kitsu's name for the MyAnimeList catalogue of anime in its mappings. */
const MAL_ANIME_SITE = 'myanimelist/anime';

/** The service's interval types, and what the player calls each. */
const SKIP_TYPES = {
  op: 'op',
  'mixed-op': 'op',
  ed: 'ed',
  'mixed-ed': 'ed',
  recap: 'recap',
} as const;

export type SkipKind = (typeof SKIP_TYPES)[keyof typeof SKIP_TYPES];

/** One interval to skip, in seconds, with the episode length it was measured on. */
export interface SkipInterval {
  kind: SkipKind;
  start: number;
  end: number;
  episodeLength: number;
}

/** A Kitsu result's titles of every language, with its canonical title. */
function allKitsuTitles(attributes: Record<string, unknown>): unknown[] {
  return [attributes.canonicalTitle, ...Object.values(record(attributes.titles))];
}

/** The MyAnimeList id among a result's included mappings, or null. */
function malIdOf(resource: Record<string, unknown>, included: unknown[]): number | null {
  const links = record(record(record(resource.relationships).mappings)).data;
  for (const link of Array.isArray(links) ? links : []) {
    const { id } = record(link);
    const mapping = included.map(record).find((item) => item.type === 'mappings' && item.id === id);
    const attributes = record(mapping?.attributes);
    if (attributes.externalSite !== MAL_ANIME_SITE) continue;
    const value = Number(attributes.externalId);
    if (typeof attributes.externalId === 'string' && Number.isSafeInteger(value) && value > 0) {
      return value;
    }
  }
  return null;
}

/**
 * The MyAnimeList id of the series named `title`: the first of Kitsu's results that has a title
 * equal to it in comparison form and a MyAnimeList mapping. A near match is no match, since a
 * neighbouring season's times would be wrong.
 */
export async function fetchMalId(title: string, signal?: AbortSignal): Promise<number | null> {
  const wanted = normalizeTitle(title);
  if (!wanted) return null;
  const address =
    `${KITSU_API_BASE}/anime?filter[text]=${encodeURIComponent(title)}` +
    `&page[limit]=${KITSU_RESULTS}&fields[anime]=canonicalTitle,titles,mappings` +
    `&include=mappings&fields[mappings]=externalSite,externalId`;
  const document = record(await fetchJson(address, { Accept: KITSU_ACCEPT }, signal));
  const data = Array.isArray(document.data) ? document.data.slice(0, KITSU_RESULTS) : [];
  const included = Array.isArray(document.included) ? document.included : [];
  for (const resource of data.map(record)) {
    const titles = allKitsuTitles(record(resource.attributes));
    if (!titles.some((text) => typeof text === 'string' && normalizeTitle(text) === wanted)) {
      continue;
    }
    const id = malIdOf(resource, included);
    if (id !== null) return id;
  }
  return null;
}

const finite = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);

/** The service's answer as intervals; entries of unknown type or odd shape are left out. */
export function readSkipTimes(answer: unknown): SkipInterval[] {
  const results = record(answer).results;
  if (!Array.isArray(results)) return [];
  return results.flatMap((entry: unknown) => {
    const { skipType, interval, episodeLength } = record(entry);
    const { startTime, endTime } = record(interval);
    const kind =
      typeof skipType === 'string' ? SKIP_TYPES[skipType as keyof typeof SKIP_TYPES] : undefined;
    if (!kind || !finite(startTime) || !finite(endTime) || !finite(episodeLength)) return [];
    if (startTime < 0 || endTime <= startTime) return [];
    return [{ kind, start: startTime, end: endTime, episodeLength }];
  });
}

/** The intervals the service knows for one episode of one series. */
export async function fetchSkipTimes(
  malId: number,
  episode: number,
  signal?: AbortSignal,
): Promise<SkipInterval[]> {
  const types = Object.keys(SKIP_TYPES)
    .map((type) => `types[]=${type}`)
    .join('&');
  const address = `${SKIP_TIMES_API_BASE}/${malId}/${episode}?${types}&episodeLength=0`;
  return readSkipTimes(await fetchJson(address, {}, signal));
}

/** How far the measured episode length may lie from the video's duration, in seconds. */
export const SKIP_LENGTH_TOLERANCE = 5;

/**
 * The interval that holds `time` (start included, end excluded) among those measured on a length
 * within `SKIP_LENGTH_TOLERANCE` of the video's `duration`; null when none does or the duration is
 * not known yet.
 */
export function skipIntervalAt(
  intervals: readonly SkipInterval[],
  time: number,
  duration: number,
): SkipInterval | null {
  if (!(duration > 0)) return null;
  return (
    intervals.find(
      (interval) =>
        Math.abs(interval.episodeLength - duration) <= SKIP_LENGTH_TOLERANCE &&
        time >= interval.start &&
        time < interval.end,
    ) ?? null
  );
}
