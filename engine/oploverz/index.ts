/** The movie site: its movie list and pages, its players, and episodes as a backup source. */
export * from './records.ts';
export { movieId, movieSiteLink, movieSlugOf } from './site.ts';
export { fetchMovieList, movieSummary, searchMovieSite } from './cards.ts';
export { fetchMovieDetail } from './detail.ts';
export { fetchMovieStreams, readPlayerOptions } from './players.ts';
export { findEpisodeOnMovieSite } from './fallback.ts';
