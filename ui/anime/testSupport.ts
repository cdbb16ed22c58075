import type { AnimeDetail, AnimeSummary } from '../../engine/otakudesu/records.ts';

/** Small records for the screens' tests; every field can be overridden. */

export function summary(id: string, over: Partial<AnimeSummary> = {}): AnimeSummary {
  return {
    id,
    title: `Judul ${id}`,
    posterUrl: `https://img.test/${id}.jpg`,
    latestEpisode: null,
    releaseDay: null,
    latestReleaseDate: null,
    ...over,
  };
}

/** A detail whose episode list runs from `newest` down to 1, newest first. */
export function detail(
  id: string,
  { score = null, newest = 0, ...over }: Partial<AnimeDetail> & { newest?: number } = {},
): AnimeDetail {
  return {
    id,
    title: `Judul ${id}`,
    japaneseTitle: null,
    posterUrl: `https://img.test/${id}.jpg`,
    score,
    type: 'TV',
    status: 'Ongoing',
    totalEpisodes: null,
    duration: null,
    aired: null,
    studios: null,
    genres: [],
    synopsis: [],
    episodes: Array.from({ length: newest }, (_, index) => ({
      id: `${id}-episode-${newest - index}`,
      title: `Episode ${newest - index}`,
    })),
    ...over,
  };
}
