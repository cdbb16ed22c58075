/**
 * The keys of the engine's cached queries. A key's first elements name the kind of query, so a
 * list's pages share the prefix that the keep-previous rule compares (`animeLists(kind)` before
 * the page of `animeList(kind, page)`), and every asker of one result builds the same key here.
 */
import type { MangaListKind } from './komiku/index.ts';
import type { AnimeListKind } from './otakudesu/index.ts';

/** The home browser's lists: the primary site's running and finished series, or the movies. */
export type AnimeBrowseKind = AnimeListKind | 'movie';

const animeLists = (kind: AnimeBrowseKind) => ['anime', kind] as const;
const genrePages = (genreId: string) => ['anime', 'genre', genreId] as const;
const mangaLists = (kind: MangaListKind) => ['manga', 'list', kind] as const;

export const queryKeys = {
  home: () => ['home'] as const,
  schedule: () => ['schedule'] as const,
  genres: () => ['genres'] as const,
  animeLists,
  animeList: (kind: AnimeBrowseKind, page: number) => [...animeLists(kind), page] as const,
  genrePages,
  genrePage: (genreId: string, page: number) => [...genrePages(genreId), page] as const,
  animeSearch: (query: string) => ['search', query] as const,
  /** Null while the series is not known; such a key holds an entry that runs nothing. */
  animeDetail: (id: string | null) => ['anime', 'detail', id] as const,
  relatedAnime: (id: string) => ['anime', 'related', id] as const,
  episode: (episodeId: string) => ['episode', episodeId] as const,
  /** A server's token, which carries the episode's nonce; null while no server is chosen. */
  stream: (token: string | null) => ['stream', token] as const,
  episodeFallback: (seriesTitle: string | null, episode: number | null) =>
    ['oploverz', seriesTitle, episode] as const,
  /** The MyAnimeList id of a series, by its title; null while the title is not known. */
  malId: (seriesTitle: string | null) => ['kitsu', 'mal-id', seriesTitle] as const,
  skipTimes: (malId: number | null, episode: number | null) =>
    ['skip-times', malId, episode] as const,
  movieDetail: (slug: string) => ['oploverz', 'movie', slug] as const,
  movieStreams: (episodeUrl: string | null) => ['oploverz', 'streams', episodeUrl] as const,
  mangaLists,
  mangaList: (kind: MangaListKind, page: number) => [...mangaLists(kind), page] as const,
  mangaSearch: (query: string) => ['manga', 'search', query] as const,
  mangaDetail: (id: string | null) => ['manga', 'detail', id] as const,
  chapterPages: (chapterId: string) => ['manga', 'chapter', chapterId] as const,
};
