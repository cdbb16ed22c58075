import { useQuery } from '@tanstack/react-query';
import { malIdQuery, skipTimesQuery } from '../../engine/queries.ts';
import { fallbackNumberOf } from '../../engine/shared/index.ts';
import type { SkipInterval } from '../../engine/skipTimes.ts';

const NONE: readonly SkipInterval[] = [];

/**
 * The skip intervals of an episode of the series titled `seriesTitle`, asked for only while it
 * plays as a direct video (`seriesTitle` null otherwise) and its title names a whole number;
 * none until they are known and whenever they cannot be.
 */
export function useSkipIntervals(
  seriesTitle: string | null,
  episodeTitle: string,
): readonly SkipInterval[] {
  const episode = fallbackNumberOf(episodeTitle);
  const malId = useQuery(malIdQuery(episode !== null ? seriesTitle : null));
  const intervals = useQuery(skipTimesQuery(malId.data, episode));
  return intervals.data ?? NONE;
}
