/**
 * The records the catalogue parsers build. The list records (`AnimeSummary`, `Pagination`,
 * `PagedList`, `LinkRef`) are shared with the other sites' parsers; absent values are null and
 * list fields are always present.
 */

/** One title in a list. */
export interface AnimeSummary {
  /** Slug of the title's page, never empty. */
  id: string;
  /** Title as listed, never empty. */
  title: string;
  /** Poster image address as the page writes it. */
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

/** One day of the weekly release schedule. */
export interface ScheduleDay {
  /** The day's heading, never empty. */
  day: string;
  anime: LinkRef[];
}

/** The home page's two lists. */
export interface HomeFeed {
  ongoing: AnimeSummary[];
  completed: AnimeSummary[];
}

/** The detail page of one series. Info values stay as the page writes them. */
export interface AnimeDetail {
  /** The requested id. */
  id: string;
  /** Never empty. */
  title: string;
  japaneseTitle: string | null;
  /** As the page writes it, not resolved. */
  posterUrl: string | null;
  score: string | null;
  type: string | null;
  status: string | null;
  totalEpisodes: string | null;
  duration: string | null;
  aired: string | null;
  studios: string | null;
  genres: LinkRef[];
  /** Paragraphs, none of them empty. */
  synopsis: string[];
  /** In page order, newest first. */
  episodes: LinkRef[];
}

/** One mirror of an episode, in one quality. */
export interface StreamServer {
  /** The mirror's label (the hosting service's name). */
  name: string;
  /** The quality label as the site gives it, e.g. "720p"; empty when it gives none. */
  quality: string;
  /** The complete server request as JSON text; opaque outside the engine. */
  token: string;
}

/** An episode page: its default player and the mirrors it offers. */
export interface EpisodeDetail {
  /** The requested id. */
  id: string;
  /** Never empty. */
  title: string;
  animeId: string | null;
  /** The page's own player, unless it lies on the site's own embed host. */
  defaultStreamUrl: string | null;
  prevEpisodeId: string | null;
  nextEpisodeId: string | null;
  /** In page order; empty when no nonce was obtained. */
  servers: StreamServer[];
}

/** Something playable: a video file for the media element, or a player page for a frame. */
export interface StreamSource {
  kind: 'video' | 'embed';
  /** Absolute address. */
  url: string;
}
