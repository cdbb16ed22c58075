import { QueryObserver } from '@tanstack/react-query';
import { blockedError, layoutError } from './apiError.ts';
import { createQueryClient, refreshSourcesAndInvalidate, retryDelay } from './queryClient.ts';
import { queryKeys } from './queryKeys.ts';
import { refreshSourceRegistry } from './registry.ts';

vi.mock('./registry.ts', () => ({ refreshSourceRegistry: vi.fn() }));

afterEach(() => {
  vi.useRealTimers();
});

test.each([
  [0, 1000],
  [1, 2000],
  [2, 4000],
  [4, 16_000],
  [5, 30_000],
  [9, 30_000],
])('repeat %s waits %s ms', (repeatsMade, delay) => {
  expect(retryDelay(repeatsMade)).toBe(delay);
});

test.each([
  ['an ordinary failure', new Error('Anime tidak ditemukan.'), [0, 1000, 3000, 7000]],
  ['a changed site', layoutError('otakudesu', 'https://situs.example/'), [0]],
  ['a browser check', blockedError('otakudesu', 'https://situs.example/', 503), [0]],
])(
  'a query failing with %s is tried at these times before it fails',
  async (_case, failure, times) => {
    vi.useFakeTimers();
    const client = createQueryClient();
    const attempts: number[] = [];
    const start = Date.now();
    const observer = new QueryObserver(client, {
      queryKey: queryKeys.animeDetail('x'),
      queryFn: () => {
        attempts.push(Date.now() - start);
        return Promise.reject(failure);
      },
    });
    const unsubscribe = observer.subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(17_000);
    unsubscribe();
    expect(attempts).toEqual(times);
    expect(observer.getCurrentResult().error).toBe(failure);
  },
);

describe('after the source registry refresh', () => {
  async function setUp(changed: boolean) {
    vi.mocked(refreshSourceRegistry).mockResolvedValue(changed);
    const client = createQueryClient();
    const shown = vi.fn(async () => 'halaman');
    const hidden = vi.fn(async () => 'lama');
    const observer = new QueryObserver(client, { queryKey: queryKeys.home(), queryFn: shown });
    const unsubscribe = observer.subscribe(() => undefined);
    await client.fetchQuery({
      queryKey: queryKeys.genres(),
      queryFn: hidden,
      staleTime: Infinity,
    });
    await vi.waitFor(() => expect(shown).toHaveBeenCalledTimes(1));
    await refreshSourcesAndInvalidate(client);
    unsubscribe();
    return { client, shown, hidden };
  }

  test('a changed origin marks every query stale and runs the shown ones again', async () => {
    const { client, shown, hidden } = await setUp(true);
    expect(shown).toHaveBeenCalledTimes(2);
    expect(hidden).toHaveBeenCalledTimes(1);
    expect(client.getQueryState(queryKeys.genres())?.isInvalidated).toBe(true);
  });

  test('no change leaves the cache alone', async () => {
    const { client, shown } = await setUp(false);
    expect(shown).toHaveBeenCalledTimes(1);
    expect(client.getQueryState(queryKeys.genres())?.isInvalidated).toBe(false);
  });
});
