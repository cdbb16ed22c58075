import { QueryObserver, type QueryClient, type QueryObserverOptions } from '@tanstack/react-query';
import { hostFetch } from '../bridge/http.ts';
import { animeDetailQuery, episodeQuery, homeQuery } from './queries.ts';
import { createQueryClient, refreshSourcesAndInvalidate } from './queryClient.ts';
import { DEFAULT_ORIGINS, SOURCE_LIST_URL, loadSourceRegistry } from './registry.ts';
import { fixtureHttp, type FixtureHttp } from './testing/fixtureHttp.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

let http: FixtureHttp;
let client: QueryClient;
const leaving: (() => void)[] = [];

beforeEach(() => {
  localStorage.clear();
  loadSourceRegistry();
  http = fixtureHttp();
  vi.mocked(hostFetch).mockReset().mockImplementation(http);
  client = createQueryClient();
});

afterEach(() => {
  for (const unsubscribe of leaving.splice(0)) unsubscribe();
  client.clear();
  vi.useRealTimers();
});

/** Definitions of every result type go through one loose shape here. */
// The options are contravariant in their result types, so no narrower shape takes them all.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyQuery = QueryObserverOptions<any, any, any, any, any>;

function observe(options: AnyQuery) {
  const observer = new QueryObserver(client, options);
  const unsubscribe = observer.subscribe(() => undefined);
  leaving.push(unsubscribe);
  return { observer, leave: unsubscribe };
}

function requested(fixtures: FixtureHttp): string[] {
  return fixtures.requests.map(({ url }) => url);
}

test('a source list that moves the anime site makes the shown home screen fetch from there', async () => {
  const moved = 'https://otakudesu.pindah.example';
  const there = fixtureHttp({ origins: { otakudesu: moved } });
  http.override('sources', new URL(SOURCE_LIST_URL).pathname, {
    body: JSON.stringify({ ...DEFAULT_ORIGINS, otakudesu: moved }),
  });
  vi.mocked(hostFetch).mockImplementation((url, init) =>
    (url.startsWith(moved) ? there : http)(url, init),
  );
  const { observer } = observe(homeQuery);
  await vi.waitFor(() => expect(observer.getCurrentResult().status).toBe('success'));

  await refreshSourcesAndInvalidate(client);

  expect(requested(there)).toEqual([`${moved}/`]);
  expect(requested(http)).toEqual([`${DEFAULT_ORIGINS.otakudesu}/`, SOURCE_LIST_URL]);
  expect(observer.getCurrentResult()).toMatchObject({ status: 'success', isFetching: false });
});

test('a series page without its title is requested four times before its error shows', async () => {
  vi.useFakeTimers();
  const { observer } = observe(animeDetailQuery('judul-hilang-sub-indo'));
  await vi.advanceTimersByTimeAsync(6999);
  expect(observer.getCurrentResult().status).toBe('pending');
  await vi.advanceTimersByTimeAsync(1);
  expect(requested(http)).toEqual(
    Array(4).fill(`${DEFAULT_ORIGINS.otakudesu}/anime/judul-hilang-sub-indo/`),
  );
  expect(observer.getCurrentResult()).toMatchObject({
    status: 'error',
    error: { name: 'ApiError', message: 'Anime tidak ditemukan.', status: 404 },
  });
});

test('leaving the watch screen while its episode page loads cancels the host request', async () => {
  const signals: AbortSignal[] = [];
  vi.mocked(hostFetch).mockImplementation((url, init) => {
    if (init?.signal) signals.push(init.signal);
    return http(url, init);
  });
  const watch = observe(episodeQuery('fault-stall'));
  await vi.waitFor(() => expect(signals).toHaveLength(1));
  watch.leave();
  expect(signals[0].aborted).toBe(true);
  expect(client.getQueryState(['episode', 'fault-stall'])).toMatchObject({
    status: 'pending',
    fetchStatus: 'idle',
    error: null,
  });
});
