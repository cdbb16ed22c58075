import { createElement, type ReactNode } from 'react';
import {
  QueryClientProvider,
  QueryObserver,
  onlineManager,
  useQuery,
  type QueryClient,
  type QueryObserverOptions,
} from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import { ApiError } from './apiError.ts';
import {
  fetchChapterPages,
  fetchMangaDetail,
  fetchMangaList,
  searchManga,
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
  type AnimeListKind,
  type StreamServer,
} from './otakudesu/index.ts';
import {
  animeDetailQuery,
  animeListQuery,
  animeSearchQuery,
  chapterPagesQuery,
  episodeFallbackQuery,
  episodeQuery,
  genrePageQuery,
  genresQuery,
  homeQuery,
  mangaDetailQuery,
  mangaListQuery,
  mangaSearchQuery,
  movieDetailQuery,
  movieStreamsQuery,
  relatedAnimeQuery,
  scheduleQuery,
  streamQuery,
} from './queries.ts';
import { createQueryClient } from './queryClient.ts';
import { findRelatedAnime, searchAnime } from './search.ts';

vi.mock('./otakudesu/index.ts');
vi.mock('./oploverz/index.ts');
vi.mock('./komiku/index.ts');
vi.mock('./search.ts');

/** Definitions of every result type go through one loose shape in these tables. */
// The options are contravariant in their result types, so no narrower shape takes them all.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyQuery = QueryObserverOptions<any, any, any, any, any>;
type Operation = (...args: never[]) => Promise<unknown>;

const MINUTE = 60_000;
const SERVER: StreamServer = { name: 'filedon', quality: '720p', token: '{"nonce":"a1b2"}' };
const PLAYER_PAGE = 'https://vip.oploverz.ltd/ksatria-bulan-perak-movie-gerhana/';

let client: QueryClient;
const leaving: (() => void)[] = [];

beforeEach(() => {
  client = createQueryClient();
  client.mount();
});

afterEach(() => {
  for (const unsubscribe of leaving.splice(0)) unsubscribe();
  client.unmount();
  client.clear();
  onlineManager.setOnline(true);
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.resetAllMocks();
});

/** An asker of the query, as a mounted screen is; it leaves at the end of the test. */
function observe(options: AnyQuery) {
  const observer = new QueryObserver(client, options);
  const unsubscribe = observer.subscribe(() => undefined);
  leaving.push(unsubscribe);
  return { observer, leave: unsubscribe };
}

function mocked(operation: Operation) {
  return vi.mocked(operation as (...args: unknown[]) => Promise<unknown>);
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe('every query', () => {
  const table: [AnyQuery, unknown[], number, 'default' | 'none', boolean, Operation, unknown[]][] =
    [
      // definition, key, fresh for (minutes), retry, keeps previous, operation, its arguments
      [homeQuery, ['home'], 5, 'default', false, fetchHome, []],
      [scheduleQuery, ['schedule'], 60, 'default', false, fetchSchedule, []],
      [genresQuery, ['genres'], 24 * 60, 'default', false, fetchGenres, []],
      [
        animeListQuery('ongoing', 2),
        ['anime', 'ongoing', 2],
        5,
        'default',
        true,
        fetchAnimeList,
        ['ongoing', 2],
      ],
      [
        animeListQuery('complete', 1),
        ['anime', 'complete', 1],
        5,
        'default',
        true,
        fetchAnimeList,
        ['complete', 1],
      ],
      [animeListQuery('movie', 3), ['anime', 'movie', 3], 5, 'default', true, fetchMovieList, [3]],
      [
        genrePageQuery('isekai', 2),
        ['anime', 'genre', 'isekai', 2],
        10,
        'default',
        true,
        fetchGenrePage,
        ['isekai', 2],
      ],
      [
        animeSearchQuery('ksatria'),
        ['search', 'ksatria'],
        10,
        'default',
        false,
        searchAnime,
        ['ksatria'],
      ],
      [
        animeDetailQuery('ksatria-bulan-perak-sub-indo'),
        ['anime', 'detail', 'ksatria-bulan-perak-sub-indo'],
        10,
        'default',
        false,
        fetchAnimeDetail,
        ['ksatria-bulan-perak-sub-indo'],
      ],
      [
        relatedAnimeQuery({ id: 'ksatria-s2-sub-indo', title: 'Ksatria Bulan Perak Season 2' }),
        ['anime', 'related', 'ksatria-s2-sub-indo'],
        10,
        'default',
        false,
        findRelatedAnime,
        ['Ksatria Bulan Perak Season 2', 'ksatria-s2-sub-indo'],
      ],
      [
        episodeQuery('ksatria-bulan-perak-episode-12-sub-indo'),
        ['episode', 'ksatria-bulan-perak-episode-12-sub-indo'],
        30,
        'default',
        false,
        fetchEpisode,
        ['ksatria-bulan-perak-episode-12-sub-indo'],
      ],
      [streamQuery(SERVER), ['stream', SERVER.token], 30, 'none', false, resolveStream, [SERVER]],
      [
        episodeFallbackQuery('Ksatria Bulan Perak', 12, true),
        ['oploverz', 'Ksatria Bulan Perak', 12],
        30,
        'none',
        false,
        findEpisodeOnMovieSite,
        ['Ksatria Bulan Perak', 12],
      ],
      [
        movieDetailQuery('ksatria-bulan-perak-movie-gerhana'),
        ['oploverz', 'movie', 'ksatria-bulan-perak-movie-gerhana'],
        10,
        'default',
        false,
        fetchMovieDetail,
        ['ksatria-bulan-perak-movie-gerhana'],
      ],
      [
        movieStreamsQuery(PLAYER_PAGE, true),
        ['oploverz', 'streams', PLAYER_PAGE],
        30,
        'none',
        false,
        fetchMovieStreams,
        [PLAYER_PAGE],
      ],
      [
        mangaListQuery('popular', 2),
        ['manga', 'list', 'popular', 2],
        5,
        'default',
        true,
        fetchMangaList,
        ['popular', 2],
      ],
      [
        mangaSearchQuery('pedang'),
        ['manga', 'search', 'pedang'],
        10,
        'default',
        false,
        searchManga,
        ['pedang'],
      ],
      [
        mangaDetailQuery('pedang-senja'),
        ['manga', 'detail', 'pedang-senja'],
        10,
        'default',
        false,
        fetchMangaDetail,
        ['pedang-senja'],
      ],
      [
        chapterPagesQuery('pedang-senja-chapter-01'),
        ['manga', 'chapter', 'pedang-senja-chapter-01'],
        30,
        'default',
        false,
        fetchChapterPages,
        ['pedang-senja-chapter-01'],
      ],
    ];

  test.each(table)(
    '%#: key %j, fresh for %s min, retry %s, keeps previous: %s',
    async (options, key, freshMinutes, retry, keepsPrevious, operation, args) => {
      expect(options.queryKey).toEqual(key);
      expect(options.staleTime).toBe(freshMinutes * MINUTE);
      expect(options.retry ?? 'default').toBe(retry === 'none' ? false : 'default');
      expect(options.placeholderData !== undefined).toBe(keepsPrevious);
      const answer = { from: key.join('/') };
      mocked(operation).mockResolvedValue(answer);
      await expect(client.fetchQuery(options)).resolves.toBe(answer);
      expect(operation).toHaveBeenCalledExactlyOnceWith(...args, expect.any(AbortSignal));
    },
  );

  test.each<[string, AnyQuery, Operation]>([
    ['an empty anime search', animeSearchQuery(''), searchAnime],
    ['an empty manga search', mangaSearchQuery(''), searchManga],
    ['a detail whose series is not known yet', animeDetailQuery(undefined), fetchAnimeDetail],
    ['a manga detail of a chapter without its title', mangaDetailQuery(null), fetchMangaDetail],
    ['a stream while no server is chosen', streamQuery(null), resolveStream],
    [
      'the backup lookup before the user asks for it',
      episodeFallbackQuery('Ksatria Bulan Perak', 12, false),
      findEpisodeOnMovieSite,
    ],
    [
      'the backup lookup without a series title',
      episodeFallbackQuery(null, 12, true),
      findEpisodeOnMovieSite,
    ],
    [
      'the backup lookup without an episode number',
      episodeFallbackQuery('Ksatria Bulan Perak', undefined, true),
      findEpisodeOnMovieSite,
    ],
    [
      'movie players while the player is closed',
      movieStreamsQuery(PLAYER_PAGE, false),
      fetchMovieStreams,
    ],
    ['movie players without a player page', movieStreamsQuery(null, true), fetchMovieStreams],
  ])(
    '%s stays pending and runs nothing, invalidated or refreshed',
    async (_, options, operation) => {
      const { observer } = observe(options);
      await client.invalidateQueries();
      await client.refetchQueries({ type: 'active' });
      expect(operation).not.toHaveBeenCalled();
      expect(observer.getCurrentResult()).toMatchObject({ status: 'pending', fetchStatus: 'idle' });
    },
  );
});

describe('sharing and freshness', () => {
  test('two screens showing one series share one run and its result', async () => {
    const detail = { id: 'ksatria-bulan-perak-sub-indo' };
    mocked(fetchAnimeDetail).mockResolvedValue(detail);
    const page = observe(animeDetailQuery('ksatria-bulan-perak-sub-indo'));
    const topList = observe(animeDetailQuery('ksatria-bulan-perak-sub-indo'));
    await vi.waitFor(() => expect(page.observer.getCurrentResult().data).toBe(detail));
    expect(topList.observer.getCurrentResult().data).toBe(detail);
    expect(fetchAnimeDetail).toHaveBeenCalledTimes(1);
  });

  test('a fresh result is served without a run; a stale one at once while a run refreshes it', async () => {
    vi.useFakeTimers();
    mocked(fetchEpisode)
      .mockResolvedValueOnce({ version: 1 })
      .mockResolvedValueOnce({ version: 2 });
    observe(episodeQuery('e-1'));
    await settle();
    await vi.advanceTimersByTimeAsync(30 * MINUTE - 1);
    expect(observe(episodeQuery('e-1')).observer.getCurrentResult()).toMatchObject({
      data: { version: 1 },
      isFetching: false,
    });
    await vi.advanceTimersByTimeAsync(1);
    const late = observe(episodeQuery('e-1')).observer;
    expect(late.getCurrentResult()).toMatchObject({ data: { version: 1 }, isFetching: true });
    await settle();
    expect(late.getCurrentResult()).toMatchObject({ data: { version: 2 }, isFetching: false });
    expect(fetchEpisode).toHaveBeenCalledTimes(2);
  });
});

describe('retries', () => {
  test.each<[string, AnyQuery, Operation, number[]]>([
    ['episode page', episodeQuery('e-1'), fetchEpisode, [0, 1000, 3000, 7000]],
    ['manga chapter', chapterPagesQuery('c-1'), fetchChapterPages, [0, 1000, 3000, 7000]],
    ['stream resolution', streamQuery(SERVER), resolveStream, [0]],
    ['backup lookup', episodeFallbackQuery('Ksatria', 12, true), findEpisodeOnMovieSite, [0]],
    ['movie player list', movieStreamsQuery(PLAYER_PAGE, true), fetchMovieStreams, [0]],
  ])(
    'a failing %s is tried at %j ms, and shows its error only after the last',
    async (_, options, operation, expected) => {
      vi.useFakeTimers();
      const start = Date.now();
      const attempts: number[] = [];
      mocked(operation).mockImplementation(async () => {
        attempts.push(Date.now() - start);
        throw new ApiError('Halaman sumber tidak bisa dibaca.', 500);
      });
      const { observer } = observe(options);
      const last = expected.at(-1)!;
      if (last > 0) {
        await vi.advanceTimersByTimeAsync(last - 1);
        expect(observer.getCurrentResult()).toMatchObject({ status: 'pending', error: null });
      }
      await vi.advanceTimersByTimeAsync(last === 0 ? 0 : 1);
      expect(observer.getCurrentResult()).toMatchObject({
        status: 'error',
        error: { message: 'Halaman sumber tidak bisa dibaca.', status: 500 },
      });
      await vi.advanceTimersByTimeAsync(10 * MINUTE);
      expect(attempts).toEqual(expected);
    },
  );

  test.each([
    ['the window is hidden', () => setVisibility('hidden'), () => setVisibility('visible')],
    [
      'the network is down',
      () => window.dispatchEvent(new Event('offline')),
      () => window.dispatchEvent(new Event('online')),
    ],
  ])('a repeat waits while %s and runs once that ends', async (_, pause, resume) => {
    vi.useFakeTimers();
    mocked(fetchEpisode).mockRejectedValue(new ApiError('Halaman episode tidak bisa dibaca.'));
    observe(episodeQuery('e-1'));
    await settle();
    pause();
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(fetchEpisode).toHaveBeenCalledTimes(1);
    resume();
    await settle();
    expect(fetchEpisode).toHaveBeenCalledTimes(2);
  });
});

describe('when the last asker leaves', () => {
  function hangingEpisode(): AbortSignal[] {
    const signals: AbortSignal[] = [];
    mocked(fetchEpisode).mockImplementation((...args: unknown[]) => {
      signals.push(args[1] as AbortSignal);
      return new Promise(() => undefined);
    });
    return signals;
  }

  test('the running request is cancelled and the entry is pending again', async () => {
    const signals = hangingEpisode();
    const watch = observe(episodeQuery('e-1'));
    const other = observe(episodeQuery('e-1'));
    await vi.waitFor(() => expect(signals).toHaveLength(1));
    other.leave();
    expect(signals[0].aborted).toBe(false);
    watch.leave();
    expect(signals[0].aborted).toBe(true);
    expect(client.getQueryState(['episode', 'e-1'])).toMatchObject({
      status: 'pending',
      fetchStatus: 'idle',
      error: null,
    });
  });

  test('a refresh in progress is cancelled and the earlier result stays', async () => {
    client.setQueryData(episodeQuery('e-1').queryKey, { id: 'e-1' } as never);
    await client.invalidateQueries();
    const signals = hangingEpisode();
    const watch = observe(episodeQuery('e-1'));
    await vi.waitFor(() => expect(signals).toHaveLength(1));
    watch.leave();
    expect(signals[0].aborted).toBe(true);
    expect(client.getQueryState(['episode', 'e-1'])).toMatchObject({
      status: 'success',
      data: { id: 'e-1' },
      fetchStatus: 'idle',
    });
  });

  test('a waiting repeat is dropped', async () => {
    vi.useFakeTimers();
    mocked(fetchEpisode).mockRejectedValue(new ApiError('Halaman episode tidak bisa dibaca.'));
    const watch = observe(episodeQuery('e-1'));
    await vi.advanceTimersByTimeAsync(500);
    watch.leave();
    expect(client.getQueryState(['episode', 'e-1'])).toMatchObject({
      status: 'pending',
      fetchStatus: 'idle',
    });
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(fetchEpisode).toHaveBeenCalledTimes(1);
  });

  test('an entry nobody asks for is removed 5 minutes later', async () => {
    vi.useFakeTimers();
    mocked(fetchGenres).mockResolvedValue([]);
    const genres = observe(genresQuery);
    await settle();
    genres.leave();
    await vi.advanceTimersByTimeAsync(5 * MINUTE - 1);
    expect(client.getQueryState(['genres'])).toBeDefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(client.getQueryState(['genres'])).toBeUndefined();
  });
});

let visibility: DocumentVisibilityState = 'visible';

function setVisibility(state: DocumentVisibilityState): void {
  visibility = state;
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));
}

describe.each([
  [
    'the window shows again after being hidden',
    () => setVisibility('hidden'),
    () => setVisibility('visible'),
  ],
  [
    'the network comes back',
    () => window.dispatchEvent(new Event('offline')),
    () => window.dispatchEvent(new Event('online')),
  ],
])('when %s', (_, away, back) => {
  test('stale entries in use run again; fresh ones and unused ones do not', async () => {
    vi.useFakeTimers();
    mocked(fetchHome).mockResolvedValue({ ongoing: [], completed: [] });
    mocked(fetchGenres).mockResolvedValue([]);
    mocked(fetchSchedule).mockResolvedValue([]);
    observe(homeQuery);
    observe(genresQuery);
    observe(scheduleQuery).leave();
    await settle();
    await vi.advanceTimersByTimeAsync(60 * MINUTE);
    away();
    await settle();
    back();
    await settle();
    expect(fetchHome).toHaveBeenCalledTimes(2);
    expect(fetchGenres).toHaveBeenCalledTimes(1);
    expect(fetchSchedule).toHaveBeenCalledTimes(1);
  });
});

describe.each<[string, (kind: string, page: number) => AnyQuery, Operation, string, string]>([
  [
    'the anime list',
    (kind, page) => animeListQuery(kind as AnimeListKind, page),
    fetchAnimeList,
    'ongoing',
    'complete',
  ],
  ['a genre', genrePageQuery, fetchGenrePage, 'action', 'isekai'],
  ['the manga list', mangaListQuery, fetchMangaList, 'latest', 'popular'],
])('paging through %s', (_, definition, operation, kind, otherKind) => {
  test('a new page shows the previous page of the same kind until it arrives, never another kind', async () => {
    const pages = new Map<string, (value: unknown) => void>();
    mocked(operation).mockImplementation(
      (...args: unknown[]) =>
        new Promise((resolve) => pages.set(args.slice(0, 2).join(' '), resolve)),
    );
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, children);
    const { result, rerender } = renderHook(
      ({ shown, page }) => useQuery(definition(shown, page)),
      { wrapper, initialProps: { shown: kind, page: 1 } },
    );
    const arrive = async (key: string) => {
      await waitFor(() => expect(pages.has(key)).toBe(true));
      pages.get(key)!({ page: key });
      await waitFor(() => expect(result.current.data).toEqual({ page: key }));
    };
    await arrive(`${kind} 1`);

    rerender({ shown: kind, page: 2 });
    expect(result.current).toMatchObject({
      data: { page: `${kind} 1` },
      isPlaceholderData: true,
      isFetching: true,
    });
    await arrive(`${kind} 2`);
    expect(result.current.isPlaceholderData).toBe(false);

    rerender({ shown: kind, page: 3 });
    expect(result.current.data).toEqual({ page: `${kind} 2` });
    rerender({ shown: otherKind, page: 1 });
    expect(result.current).toMatchObject({ status: 'pending', data: undefined });
    await arrive(`${otherKind} 1`);
  });
});
