/**
 * The records of the movie site. Its titles enter the rest of the program under movie ids
 * ("oploverz:" and the site's slug), which keep them apart from the primary site's slugs.
 */
import type { LinkRef, StreamSource } from '../shared/records.ts';

/** One result card of a search or a list. */
export interface MovieSiteItem {
  /** Never empty. */
  title: string;
  /** The card's page on the site's origin, never empty. */
  url: string;
  /** The title's slug: the segment after "/anime/", never empty. */
  slug: string;
  posterUrl: string | null;
  /** The site's type word, such as "Movie" or "TV"; empty when the card shows none. */
  type: string;
}

/** The info entries a movie page may show, by their labels. */
export const INFO_LABELS = ['Type', 'Status', 'Studio', 'Duration', 'Season'] as const;

export interface InfoRow {
  label: (typeof INFO_LABELS)[number];
  /** Never empty. */
  value: string;
}

/** A movie's (or a series') page. */
export interface MovieDetail {
  /** Never empty. */
  title: string;
  posterUrl: string | null;
  /** Paragraphs, none empty; the title is cut from the front of the first. */
  synopsis: string[];
  genres: LinkRef[];
  /** In page order. */
  info: InfoRow[];
  /** The first entry of the page's episode list, on the site's origin: the movie's player page. */
  episodeUrl: string | null;
}

/** One entry of a series page's episode list. */
export interface MovieSiteEpisode {
  number: number;
  url: string;
}

/** One player of a movie. */
export interface MovieStream {
  /** The player's address. */
  embedUrl: string;
  source: StreamSource;
}

/** The players of an episode found on the movie site, as a backup of the primary site's. */
export interface FallbackStreams {
  /** "{title} Episode {n}". */
  title: string;
  /** Player addresses, at least one. */
  streams: string[];
}
