/** The primary anime site: catalogue pages, series details, episodes and their streams. */
export * from './records.ts';
export { pageNumberOf, readPagination } from './pagination.ts';
export { toAnimeSummary, type AnimeCard } from './cards.ts';
export {
  fetchHome,
  fetchSchedule,
  fetchGenres,
  fetchGenrePage,
  fetchAnimeList,
  searchAnimeSite,
  type AnimeListKind,
} from './catalogue.ts';
export { fetchAnimeDetail, parseAnimeDetail } from './detail.ts';
export { EXCLUDED_MIRRORS, fetchEpisode } from './episode.ts';
export {
  PREFERRED_SERVER_NAMES,
  chooseServer,
  resolvePlayer,
  resolveStream,
} from './stream.ts';
