import type { AnimeDetail } from '../../engine/otakudesu/records.ts';
import type { LinkRef } from '../../engine/shared/records.ts';
import { episodeLabel, episodeNumberOf } from '../../engine/shared/index.ts';
import type { HistoryEntry, ProgressEntry } from '../../library/index.ts';
import { watchPath } from '../components/index.ts';

/** A saved position with fewer seconds than this left counts as finished. */
export const NEAR_END_SECONDS = 90;

/** What a continue card offers for one history entry. */
export interface ContinuePlan {
  /** The number of the entry's episode, or null. */
  current: number | null;
  /** The number of the next episode when it is out and not yet watched, else null. */
  nextOut: number | null;
  /** "sisa 3 menit", or null. */
  remaining: string | null;
  /** The play button's text and target. */
  button: { text: string; to: string };
}

function remainingText(progress: ProgressEntry | null | undefined): string | null {
  if (!progress) return null;
  const minutes = Math.ceil((progress.duration - progress.position) / 60);
  return minutes > 0 ? `sisa ${minutes} menit` : null;
}

/** The episode after the entry's, as the series' detail lists it; null without a detail. */
export function nextEpisodeOf(
  entry: HistoryEntry,
  detail: AnimeDetail | undefined,
): LinkRef | null {
  const current = episodeNumberOf(entry.episodeTitle);
  if (current === null || !detail) return null;
  return detail.episodes.find((episode) => episodeNumberOf(episode.title) === current + 1) ?? null;
}

/**
 * The plan of a continue card. The next episode is offered once the entry is within
 * NEAR_END_SECONDS of its end, whether or not it was watched already; otherwise the entry's own
 * episode is.
 */
export function continuePlan(
  entry: HistoryEntry,
  progress: ProgressEntry | null | undefined,
  next: LinkRef | null,
  nextWatched: boolean,
): ContinuePlan {
  const current = episodeNumberOf(entry.episodeTitle);
  const nearEnd = !!progress && progress.duration - progress.position < NEAR_END_SECONDS;
  const button =
    next && nearEnd
      ? { text: `Tonton Ep ${episodeNumberOf(next.title)}`, to: watchPath(next.id) }
      : { text: `Lanjut Ep ${episodeLabel(entry.episodeTitle)}`, to: watchPath(entry.episodeId) };
  return {
    current,
    nextOut: next !== null && !nextWatched ? episodeNumberOf(next.title) : null,
    remaining: remainingText(progress),
    button,
  };
}
