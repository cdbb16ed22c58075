/** Finding an episode of a series on the movie site, as a backup of the primary site's players. */
import { fetchDocument } from '../fetch.ts';
import { present, visibleText } from '../shared/parse.ts';
import { normalizeTitle } from '../titles.ts';
import { searchMovieSite } from './cards.ts';
import { EPISODE_LINKS } from './detail.ts';
import { readPlayerOptions } from './players.ts';
import type { FallbackStreams, MovieSiteEpisode } from './records.ts';
import { movieSiteLink } from './site.ts';

const EPISODE_NUMBER = '.epl-num';

/** What an episode entry's number text reads as: an empty text is 0, '12.5' no whole number. */
function episodeNumber(entry: Element): number | null {
  const label = entry.querySelector(EPISODE_NUMBER);
  if (!label) return null;
  const number = Number(visibleText(label).trim());
  return Number.isInteger(number) ? number : null;
}

function episodeOf(entry: Element): MovieSiteEpisode | null {
  const number = episodeNumber(entry);
  const url = movieSiteLink(entry.getAttribute('href'));
  return number !== null && url ? { number, url } : null;
}

/** A series page's episode list in page order; entries without a whole number or a link are left out. */
export function readEpisodeList(document: Document): MovieSiteEpisode[] {
  return present(Array.from(document.querySelectorAll(EPISODE_LINKS), episodeOf));
}

/**
 * The players of one episode of a series on the movie site: the series is the first search card
 * with the same normalised title. Null when the series, the episode or a player is missing.
 */
export async function findEpisodeOnMovieSite(
  seriesTitle: string,
  episode: number,
  signal?: AbortSignal,
): Promise<FallbackStreams | null> {
  const wanted = normalizeTitle(seriesTitle);
  const cards = await searchMovieSite(seriesTitle, signal);
  const series = cards.find((card) => normalizeTitle(card.title) === wanted);
  if (!series) return null;
  const entries = readEpisodeList(await fetchDocument(series.url, signal));
  const entry = entries.find(({ number }) => number === episode);
  if (!entry) return null;
  const streams = readPlayerOptions(await fetchDocument(entry.url, signal));
  if (streams.length === 0) return null;
  return { title: `${series.title} Episode ${episode}`, streams };
}
