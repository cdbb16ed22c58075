/**
 * The engine's cached queries. Screens and watchers reach every page through these definitions,
 * so one key always stands for one operation with one freshness and one retry rule. Each
 * operation gets the cache's signal for the run; a query whose inputs are missing holds its
 * entry and runs nothing.
 */
import { queryOptions, skipToken, type QueryKey } from '@tanstack/react-query';
import {
  fetchChapterPages,
  fetchMangaDetail,
  fetchMangaList,
  searchManga,
  type MangaListKind,
} from './komiku/index.ts';
import {
  fetchMovieDetail,
  fetchMovieList,
  fetchMovieStreams,
  findEpisodeOnMovieSite,
} from './oploverz/index.ts';
import {
  fetchAnimeDetail,
  fetchAnimeList,
  fetchEpisode,
  fetchGenrePage,
  fetchGenres,
  fetchHome,
  fetchSchedule,
  resolveStream,
  type AnimeDetail,
  type StreamServer,
} from './otakudesu/index.ts';
import { queryKeys, type AnimeBrowseKind } from './queryKeys.ts';
import { findRelatedAnime, searchAnime, unlessCancelled } from './search.ts';
import { fetchMalId, fetchSkipTimes } from './skipTimes.ts';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

export type { AnimeBrowseKind } from './queryKeys.ts';

/**
 * While a key has no result yet, its askers keep seeing the data of the key they had before,
 * but only when that key began with the same elements (the same list kind or genre).
 *
 * A fresh function per definition matters: the observer reuses an earlier placeholder without
 * asking again as long as it gets the same function, which would carry a list's page over to
 * a different kind.
 */
function keepPreviousOf(prefix: QueryKey) {
  return <T>(previous: T | undefined, previousQuery: { queryKey: QueryKey } | undefined) =>
    previousQuery && prefix.every((part, index) => previousQuery.queryKey[index] === part)
      ? previous
      : undefined;
}

export const homeQuery = queryOptions({
  queryKey: queryKeys.home(),
  queryFn: ({ signal }) => fetchHome(signal),
  staleTime: 5 * MINUTE,
});

export const scheduleQuery = queryOptions({
  queryKey: queryKeys.schedule(),
  queryFn: ({ signal }) => fetchSchedule(signal),
  staleTime: HOUR,
});

export const genresQuery = queryOptions({
  queryKey: queryKeys.genres(),
  queryFn: ({ signal }) => fetchGenres(signal),
  staleTime: 24 * HOUR,
});

export function animeListQuery(kind: AnimeBrowseKind, page: number) {
  return queryOptions({
    queryKey: queryKeys.animeList(kind, page),
    queryFn: ({ signal }) =>
      kind === 'movie' ? fetchMovieList(page, signal) : fetchAnimeList(kind, page, signal),
    staleTime: 5 * MINUTE,
    placeholderData: keepPreviousOf(queryKeys.animeLists(kind)),
  });
}

export function genrePageQuery(genreId: string, page: number) {
  return queryOptions({
    queryKey: queryKeys.genrePage(genreId, page),
    queryFn: ({ signal }) => fetchGenrePage(genreId, page, signal),
    staleTime: 10 * MINUTE,
    placeholderData: keepPreviousOf(queryKeys.genrePages(genreId)),
  });
}

/** The search across titles; an empty text searches nothing. */
export function animeSearchQuery(query: string) {
  return queryOptions({
    queryKey: queryKeys.animeSearch(query),
    queryFn: query !== '' ? ({ signal }) => searchAnime(query, signal) : skipToken,
    staleTime: 10 * MINUTE,
  });
}

/**
 * One series' page, shared by the detail and watch screens, the home and schedule screens and
 * the anime watcher. Without an id (an episode whose series is not known yet, a movie) it runs
 * nothing.
 */
export function animeDetailQuery(id: string | null | undefined) {
  return queryOptions({
    queryKey: queryKeys.animeDetail(id ?? null),
    queryFn: id ? ({ signal }) => fetchAnimeDetail(id, signal) : skipToken,
    staleTime: 10 * MINUTE,
  });
}

/** Other seasons and movies of the shown series; keyed by its id alone. */
export function relatedAnimeQuery(anime: Pick<AnimeDetail, 'id' | 'title'>) {
  const { id, title } = anime;
  return queryOptions({
    queryKey: queryKeys.relatedAnime(id),
    queryFn: ({ signal }) => findRelatedAnime(title, id, signal),
    staleTime: 10 * MINUTE,
  });
}

export function episodeQuery(episodeId: string) {
  return queryOptions({
    queryKey: queryKeys.episode(episodeId),
    queryFn: ({ signal }) => fetchEpisode(episodeId, signal),
    staleTime: 30 * MINUTE,
  });
}

/**
 * The player of the chosen server, keyed by the server's token (which carries the episode's
 * nonce). Runs only while a server is chosen; a failure stands at once, the user picks another.
 */
export function streamQuery(server: StreamServer | null | undefined) {
  return queryOptions({
    queryKey: queryKeys.stream(server?.token ?? null),
    queryFn: server ? ({ signal }) => resolveStream(server, signal) : skipToken,
    staleTime: 30 * MINUTE,
    retry: false,
  });
}

/**
 * The episode's players on the movie site, looked up only once the user asked for the backup
 * server and the series title and episode number are known. Null when the site lacks them.
 */
export function episodeFallbackQuery(
  seriesTitle: string | null | undefined,
  episode: number | null | undefined,
  wanted: boolean,
) {
  return queryOptions({
    queryKey: queryKeys.episodeFallback(seriesTitle ?? null, episode ?? null),
    queryFn:
      wanted && seriesTitle && episode != null
        ? ({ signal }) => findEpisodeOnMovieSite(seriesTitle, episode, signal)
        : skipToken,
    staleTime: 30 * MINUTE,
    retry: false,
  });
}

/** A movie's page; the slug is the movie site's own, without the movie-id prefix. */
export function movieDetailQuery(slug: string) {
  return queryOptions({
    queryKey: queryKeys.movieDetail(slug),
    queryFn: ({ signal }) => fetchMovieDetail(slug, signal),
    staleTime: 10 * MINUTE,
  });
}

/** Every player of a movie, resolved only while its player is open and its page is known. */
export function movieStreamsQuery(episodeUrl: string | null | undefined, playerOpen: boolean) {
  return queryOptions({
    queryKey: queryKeys.movieStreams(episodeUrl ?? null),
    queryFn:
      playerOpen && episodeUrl ? ({ signal }) => fetchMovieStreams(episodeUrl, signal) : skipToken,
    staleTime: 30 * MINUTE,
    retry: false,
  });
}

export function mangaListQuery(kind: MangaListKind, page: number) {
  return queryOptions({
    queryKey: queryKeys.mangaList(kind, page),
    queryFn: ({ signal }) => fetchMangaList(kind, page, signal),
    staleTime: 5 * MINUTE,
    placeholderData: keepPreviousOf(queryKeys.mangaLists(kind)),
  });
}

/** The manga search across titles; an empty text searches nothing. */
export function mangaSearchQuery(query: string) {
  return queryOptions({
    queryKey: queryKeys.mangaSearch(query),
    queryFn: query !== '' ? ({ signal }) => searchManga(query, signal) : skipToken,
    staleTime: 10 * MINUTE,
  });
}

/**
 * One title's page, shared by the manga screens, the reader and the manga watcher. Without an id
 * (a chapter that does not name its title) it runs nothing.
 */
export function mangaDetailQuery(id: string | null | undefined) {
  return queryOptions({
    queryKey: queryKeys.mangaDetail(id ?? null),
    queryFn: id ? ({ signal }) => fetchMangaDetail(id, signal) : skipToken,
    staleTime: 10 * MINUTE,
  });
}

export function chapterPagesQuery(chapterId: string) {
  return queryOptions({
    queryKey: queryKeys.chapterPages(chapterId),
    queryFn: ({ signal }) => fetchChapterPages(chapterId, signal),
    staleTime: 30 * MINUTE,
  });
}

/**
 * A series' MyAnimeList id, looked up once per run; a failure or a title without a confident
 * match gives null, never an error.
 */
export function malIdQuery(seriesTitle: string | null | undefined) {
  return queryOptions({
    queryKey: queryKeys.malId(seriesTitle ?? null),
    queryFn: seriesTitle
      ? ({ signal }) => unlessCancelled(fetchMalId(seriesTitle, signal), signal, null)
      : skipToken,
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
}

/**
 * The skip intervals of one episode, asked once per run; a failing service gives none, never an
 * error.
 */
export function skipTimesQuery(malId: number | null | undefined, episode: number | null) {
  return queryOptions({
    queryKey: queryKeys.skipTimes(malId ?? null, episode),
    queryFn:
      malId && episode !== null
        ? ({ signal }) => unlessCancelled(fetchSkipTimes(malId, episode, signal), signal, [])
        : skipToken,
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
}
