/**
 * The records every site's parsers build: titles in lists, the pages of a list, links and
 * playable sources. Absent values are null and list fields are always present.
 */

/** One title in a list. */
export interface AnimeSummary {
  /** Slug of the title's page (or a movie id), never empty. */
  id: string;
  /** Title as listed, never empty. */
  title: string;
  /** Poster image address. */
  posterUrl: string | null;
  /** Number of the newest episode shown on the card. */
  latestEpisode: number | null;
  /** Weekday on which new episodes appear; running series only. */
  releaseDay: string | null;
  /** Date text of the newest episode as the card shows it. */
  latestReleaseDate: string | null;
}

/** Where one page of a list stands; pages are counted from 1. */
export interface Pagination {
  currentPage: number;
  prevPage: number | null;
  hasPrevPage: boolean;
  nextPage: number | null;
  hasNextPage: boolean;
  /** Number of the last page, when known. */
  totalPages: number | null;
}

/** One page of a list; `pagination` is null when the page showed no page bar. */
export interface PagedList<T = AnimeSummary> {
  items: T[];
  pagination: Pagination | null;
}

/** A link to a genre, a scheduled title or an episode. */
export interface LinkRef {
  /** Slug, never empty. */
  id: string;
  /** Never empty for genres and schedule entries; an episode link may have none. */
  title: string;
}

/** Something playable: a video file for the media element, or a player page for a frame. */
export interface StreamSource {
  kind: 'video' | 'embed';
  /** Absolute address. */
  url: string;
}
