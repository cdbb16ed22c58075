import { QueryObserver, onlineManager, type QueryObserverOptions } from '@tanstack/react-query';
import { hostFetch } from '../bridge/http.ts';
import type { MangaListKind } from './komiku/index.ts';
import type { StreamServer } from './otakudesu/index.ts';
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
  type AnimeBrowseKind,
} from './queries.ts';
import { createQueryClient, refreshSourcesAndInvalidate } from './queryClient.ts';
import { queryKeys } from './queryKeys.ts';
import { DEFAULT_ORIGINS, SOURCE_LIST_URL, loadSourceRegistry } from './registry.ts';
import { fixtureHttp } from './testing/fixtureHttp.ts';
import { serveFixtureSites } from './testing/support.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();

/** Definitions of every result type go through one loose shape in these tables. */
// The options are contravariant in their result types, so no narrower shape takes them all.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyQuery = QueryObserverOptions<any, any, any, any, any>;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const ANIME_SITE = DEFAULT_ORIGINS.otakudesu;

/** The first server of episode 12 as its page lists it: 720p on filedon, which plays a file. */
const SERVER: StreamServer = {
  name: 'filedon',
  quality: '720p',
  token: JSON.stringify({
    id: 12012,
    i: 1,
    q: '720p',
    nonce: '7c1f0e9a3b',
    action: '2a3505c93b0035d3f455df82bf976b84',
    referer: `${ANIME_SITE}/episode/ksatria-bulan-perak-episode-12-sub-indo/`,
  }),
};
const FAILING_SERVER: StreamServer = { ...SERVER, token: JSON.stringify({ action: 'fault-500' }) };
const MOVIE_PLAYER_PAGE = `${DEFAULT_ORIGINS.oploverz}/ksatria-bulan-perak-movie-gerhana-subtitle-indonesia/`;

let client = createQueryClient();
const leaving: (() => void)[] = [];

beforeEach(() => {
  localStorage.clear();
  loadSourceRegistry();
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
});

/** An asker of the query, as a mounted screen is; it leaves at the end of the test. */
function observe(options: AnyQuery) {
  const observer = new QueryObserver(client, options);
  const unsubscribe = observer.subscribe(() => undefined);
  leaving.push(unsubscribe);
  return { observer, leave: unsubscribe };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

/** The addresses requested so far, in order. */
const requested = () => sites.http.requests.map(({ url }) => url);

/** The signal of every request from now on; the requests themselves still reach the sites. */
function requestSignals(): AbortSignal[] {
  const signals: AbortSignal[] = [];
  vi.mocked(hostFetch).mockImplementation((url, init) => {
    if (init?.signal) signals.push(init.signal);
    return sites.http(url, init);
  });
  return signals;
}

describe('every query reads its site and keeps the result fresh for its time', () => {
  test.each<[string, number, AnyQuery]>([
    ['the home page', 5 * MINUTE, homeQuery],
    ['the schedule', HOUR, scheduleQuery],
    ['the genre list', 24 * HOUR, genresQuery],
    ['a page of the running list', 5 * MINUTE, animeListQuery('ongoing', 1)],
    ['a page of the finished list', 5 * MINUTE, animeListQuery('complete', 2)],
    ['a page of the movie list', 5 * MINUTE, animeListQuery('movie', 2)],
    ['a genre page', 10 * MINUTE, genrePageQuery('action', 2)],
    ['a search', 10 * MINUTE, animeSearchQuery('ksatria')],
    ['a series page', 10 * MINUTE, animeDetailQuery('ksatria-bulan-perak-sub-indo')],
    [
      'the related titles',
      10 * MINUTE,
      relatedAnimeQuery({ id: 'langit-biru-sekolah-sub-indo', title: 'langit biru' }),
    ],
    ['an episode page', 30 * MINUTE, episodeQuery('ksatria-bulan-perak-episode-12-sub-indo')],
    ['a stream', 30 * MINUTE, streamQuery(SERVER)],
    ['the backup lookup', 30 * MINUTE, episodeFallbackQuery('Ksatria Bulan Perak', 12, true)],
    ['a movie page', 10 * MINUTE, movieDetailQuery('ksatria-bulan-perak-movie-gerhana')],
    ['the players of a movie', 30 * MINUTE, movieStreamsQuery(MOVIE_PLAYER_PAGE, true)],
    ['a page of a manga list', 5 * MINUTE, mangaListQuery('manhwa', 2)],
    ['a manga search', 10 * MINUTE, mangaSearchQuery('pedang')],
    ['a manga page', 10 * MINUTE, mangaDetailQuery('pedang-senja')],
    ['a chapter', 30 * MINUTE, chapterPagesQuery('pedang-senja-chapter-01')],
  ])(
    '%s is served without a request for %s ms, then refreshed behind the result',
    async (_, freshFor, options) => {
      vi.useFakeTimers();
      const first = observe(options).observer;
      await settle();
      expect(first.getCurrentResult()).toMatchObject({ status: 'success', isFetching: false });
      const read = requested();
      expect(read.length).toBeGreaterThan(0);

      await vi.advanceTimersByTimeAsync(freshFor - 1);
      const fresh = observe(options).observer;
      expect(fresh.getCurrentResult()).toMatchObject({ status: 'success', isFetching: false });
      await settle();
      expect(requested()).toEqual(read);

      await vi.advanceTimersByTimeAsync(1);
      const stale = observe(options).observer;
      expect(stale.getCurrentResult()).toMatchObject({
        status: 'success',
        data: first.getCurrentResult().data,
        isFetching: true,
      });
      await settle();
      expect(stale.getCurrentResult()).toMatchObject({ status: 'success', isFetching: false });
      expect(requested()).toEqual([...read, ...read]);
    },
  );

  test('two screens showing one series at once make one request and share its result', async () => {
    vi.useFakeTimers();
    const page = observe(animeDetailQuery('ksatria-bulan-perak-sub-indo')).observer;
    const topList = observe(animeDetailQuery('ksatria-bulan-perak-sub-indo')).observer;
    await settle();
    expect(page.getCurrentResult().data).toMatchObject({ title: 'Ksatria Bulan Perak' });
    expect(topList.getCurrentResult().data).toBe(page.getCurrentResult().data);
    expect(requested()).toEqual([`${ANIME_SITE}/anime/ksatria-bulan-perak-sub-indo/`]);
  });
});

test.each<[string, AnyQuery]>([
  ['an empty anime search', animeSearchQuery('')],
  ['an empty manga search', mangaSearchQuery('')],
  ['a detail whose series is not known yet', animeDetailQuery(undefined)],
  ['a manga detail of a chapter without its title', mangaDetailQuery(null)],
  ['a stream while no server is chosen', streamQuery(null)],
  ['the backup lookup before the user asks for it', episodeFallbackQuery('Ksatria', 12, false)],
  ['the backup lookup without a series title', episodeFallbackQuery(null, 12, true)],
  ['the backup lookup without an episode number', episodeFallbackQuery('Ksatria', null, true)],
  ['movie players while the player is closed', movieStreamsQuery(MOVIE_PLAYER_PAGE, false)],
  ['movie players without a player page', movieStreamsQuery(null, true)],
])('%s stays pending and requests nothing, invalidated or refreshed', async (_, options) => {
  const { observer } = observe(options);
  await client.invalidateQueries();
  await client.refetchQueries({ type: 'active' });
  expect(requested()).toEqual([]);
  expect(observer.getCurrentResult()).toMatchObject({ status: 'pending', fetchStatus: 'idle' });
});

describe('retries', () => {
  const SERVER_ERROR = { name: 'ApiError', message: 'Sumber anime mengembalikan error (500).' };
  const MANGA_SERVER_ERROR = {
    ...SERVER_ERROR,
    message: 'Sumber komik mengembalikan error (500).',
  };

  test.each<[string, AnyQuery, number[], object]>([
    ['episode page', episodeQuery('fault-500'), [0, 1000, 3000, 7000], SERVER_ERROR],
    ['chapter', chapterPagesQuery('fault-500'), [0, 1000, 3000, 7000], MANGA_SERVER_ERROR],
    [
      'series page without its title',
      animeDetailQuery('judul-hilang-sub-indo'),
      [0, 1000, 3000, 7000],
      { name: 'ApiError', message: 'Anime tidak ditemukan.', status: 404 },
    ],
    ['stream resolution', streamQuery(FAILING_SERVER), [0], SERVER_ERROR],
    ['backup lookup', episodeFallbackQuery('fault-500', 12, true), [0], SERVER_ERROR],
    [
      'movie player list',
      movieStreamsQuery(`${DEFAULT_ORIGINS.oploverz}/fault-500/`, true),
      [0],
      SERVER_ERROR,
    ],
  ])(
    'a failing %s is requested at %j ms, and shows its error only after the last',
    async (_, options, expected, error) => {
      vi.useFakeTimers();
      const start = Date.now();
      const attempts: number[] = [];
      vi.mocked(hostFetch).mockImplementation((url, init) => {
        attempts.push(Date.now() - start);
        return sites.http(url, init);
      });
      const { observer } = observe(options);
      const last = expected.at(-1)!;
      if (last > 0) {
        await vi.advanceTimersByTimeAsync(last - 1);
        expect(observer.getCurrentResult()).toMatchObject({ status: 'pending', error: null });
      }
      await vi.advanceTimersByTimeAsync(last === 0 ? 0 : 1);
      expect(observer.getCurrentResult()).toMatchObject({ status: 'error', error });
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
    observe(episodeQuery('fault-500'));
    await settle();
    pause();
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(requested()).toHaveLength(1);
    resume();
    await settle();
    expect(requested()).toHaveLength(2);
  });
});

describe('when the last asker leaves', () => {
  test('the running request is cancelled and the entry is pending again', async () => {
    vi.useFakeTimers();
    const signals = requestSignals();
    const watch = observe(episodeQuery('fault-stall'));
    const other = observe(episodeQuery('fault-stall'));
    await settle();
    expect(signals).toHaveLength(1);
    other.leave();
    expect(signals[0].aborted).toBe(false);
    watch.leave();
    expect(signals[0].aborted).toBe(true);
    expect(client.getQueryState(queryKeys.episode('fault-stall'))).toMatchObject({
      status: 'pending',
      fetchStatus: 'idle',
      error: null,
    });
  });

  test('a refresh in progress is cancelled and the earlier result stays', async () => {
    vi.useFakeTimers();
    client.setQueryData(episodeQuery('fault-stall').queryKey, { id: 'fault-stall' } as never);
    await client.invalidateQueries();
    const signals = requestSignals();
    const watch = observe(episodeQuery('fault-stall'));
    await settle();
    expect(signals).toHaveLength(1);
    watch.leave();
    expect(signals[0].aborted).toBe(true);
    expect(client.getQueryState(queryKeys.episode('fault-stall'))).toMatchObject({
      status: 'success',
      data: { id: 'fault-stall' },
      fetchStatus: 'idle',
    });
  });

  test('a waiting repeat is dropped', async () => {
    vi.useFakeTimers();
    const watch = observe(episodeQuery('fault-500'));
    await vi.advanceTimersByTimeAsync(500);
    watch.leave();
    expect(client.getQueryState(queryKeys.episode('fault-500'))).toMatchObject({
      status: 'pending',
      fetchStatus: 'idle',
    });
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(requested()).toHaveLength(1);
  });

  test('an entry nobody asks for is removed 5 minutes later', async () => {
    vi.useFakeTimers();
    const genres = observe(genresQuery);
    await settle();
    genres.leave();
    await vi.advanceTimersByTimeAsync(5 * MINUTE - 1);
    expect(client.getQueryState(queryKeys.genres())).toBeDefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(client.getQueryState(queryKeys.genres())).toBeUndefined();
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
    observe(homeQuery);
    observe(genresQuery);
    observe(scheduleQuery).leave();
    await settle();
    const atStart = requested();
    await vi.advanceTimersByTimeAsync(HOUR);
    away();
    await settle();
    back();
    await settle();
    expect(requested()).toEqual([...atStart, `${ANIME_SITE}/`]);
  });
});

test('a source list that moves the anime site makes the shown home screen fetch from there', async () => {
  const moved = 'https://otakudesu.pindah.example';
  const there = fixtureHttp({ origins: { otakudesu: moved } });
  sites.http.override('sources', new URL(SOURCE_LIST_URL).pathname, {
    body: JSON.stringify({ ...DEFAULT_ORIGINS, otakudesu: moved }),
  });
  vi.mocked(hostFetch).mockImplementation((url, init) =>
    (url.startsWith(moved) ? there : sites.http)(url, init),
  );
  const { observer } = observe(homeQuery);
  await vi.waitFor(() => expect(observer.getCurrentResult().status).toBe('success'));

  await refreshSourcesAndInvalidate(client);

  expect(there.requests.map(({ url }) => url)).toEqual([`${moved}/`]);
  expect(requested()).toEqual([`${ANIME_SITE}/`, SOURCE_LIST_URL]);
  expect(observer.getCurrentResult()).toMatchObject({ status: 'success', isFetching: false });
});

describe.each<[string, (kind: string, page: number) => AnyQuery, string, string]>([
  [
    'the finished list',
    (kind, page) => animeListQuery(kind as AnimeBrowseKind, page),
    'complete',
    'ongoing',
  ],
  [
    'the movie list',
    (kind, page) => animeListQuery(kind as AnimeBrowseKind, page),
    'movie',
    'complete',
  ],
  ['a genre', genrePageQuery, 'action', 'isekai'],
  ['a manga list', (kind, page) => mangaListQuery(kind as MangaListKind, page), 'manhwa', 'manhua'],
])('paging through %s', (_, definition, kind, otherKind) => {
  test('the next page shows the page before until it arrives; another kind shows pending', async () => {
    vi.useFakeTimers();
    const held: (() => void)[] = [];
    vi.mocked(hostFetch).mockImplementation(async (url, init) => {
      await new Promise<void>((answer) => held.push(answer));
      return sites.http(url, init);
    });
    const answerAll = async () => {
      await settle();
      for (const answer of held.splice(0)) answer();
      await settle();
    };
    const { observer } = observe(definition(kind, 1));
    await answerAll();
    const firstPage = observer.getCurrentResult().data;
    expect(firstPage).toMatchObject({ items: expect.arrayContaining([expect.anything()]) });

    observer.setOptions(definition(kind, 2));
    expect(observer.getCurrentResult()).toMatchObject({
      data: firstPage,
      isPlaceholderData: true,
      isFetching: true,
    });
    await answerAll();
    const secondPage = observer.getCurrentResult().data;
    expect(observer.getCurrentResult().isPlaceholderData).toBe(false);
    expect(secondPage).not.toEqual(firstPage);

    observer.setOptions(definition(otherKind, 1));
    expect(observer.getCurrentResult()).toMatchObject({ status: 'pending', data: undefined });
    await answerAll();
    expect(observer.getCurrentResult()).toMatchObject({
      status: 'success',
      isPlaceholderData: false,
    });
    expect(observer.getCurrentResult().data).not.toEqual(firstPage);
  });
});
