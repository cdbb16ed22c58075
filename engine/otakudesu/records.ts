/**
 * The records of the primary anime site: its schedule, home feed, series and episode pages.
 * Absent values are null and list fields are always present.
 */
import type { AnimeSummary, LinkRef } from '../shared/records.ts';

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
