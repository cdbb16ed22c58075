import type { EpisodeDetail } from '../../engine/otakudesu/index.ts';

/** Episode 12 of a series, outside any series list, with no servers unless given. */
export const episodeDetail = (over: Partial<EpisodeDetail> = {}): EpisodeDetail => ({
  id: 'ksatria-episode-12',
  title: 'Ksatria Episode 12',
  animeId: null,
  defaultStreamUrl: null,
  prevEpisodeId: null,
  nextEpisodeId: null,
  servers: [],
  ...over,
});
