import {
  focusManager,
  onlineManager,
  QueryClient,
  QueryClientProvider,
  useQuery,
} from '@tanstack/react-query';
import { act, render, screen } from '@testing-library/react';
import { fakeHost, type FakeHost, type HostAnswer } from '../../bridge/testing/fakeHost.ts';
import { fetchMangaDetail } from '../../engine/komiku/index.ts';
import { fetchAnimeDetail } from '../../engine/otakudesu/index.ts';
import { animeDetailQuery } from '../../engine/queries.ts';
import { loadSourceRegistry, sourceDomainKey } from '../../engine/registry.ts';
import { favoriteRow, libraryWith, mangaFavoriteRow } from '../../library/fixtures.ts';
import {
  commitLibrary,
  currentLibrary,
  setSeenEpisodeCount,
  toggleFavorite,
  type LibraryState,
} from '../../library/index.ts';
import { animePath, mangaPath } from '../../ui/components/paths.ts';
import { NewItemsBadge } from '../../ui/frame/NewItemsBadge.tsx';
import { fakeDetailSource } from '../../ui/testing/fakeDetailSource.ts';
import { isShownQuery } from '../backgroundQuery.ts';
import { NewReleaseNotifier, useWatchAnimeFavorites, useWatchMangaFavorites } from './index.ts';
import { POLL_INTERVAL_MS } from './watchers.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchAnimeDetail: vi.fn(),
}));
vi.mock('../../engine/komiku/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/komiku/index.ts')>()),
  fetchMangaDetail: vi.fn(),
}));

const BADGE_LABEL = / favorit punya episode atau chapter baru$/;

let source: ReturnType<typeof fakeDetailSource>;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  loadSourceRegistry();
  source = fakeDetailSource();
  vi.mocked(fetchAnimeDetail).mockImplementation(source.anime);
  vi.mocked(fetchMangaDetail).mockImplementation(source.manga);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Lets the queries' answers arrive, the cache tell its observers and the effects after them run. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(50));

describe('the watchers', () => {
  function Watched({ poll }: { poll: boolean }) {
    const anime = useWatchAnimeFavorites(poll);
    const manga = useWatchMangaFavorites(poll);
    return <output>{JSON.stringify([...anime, ...manga])}</output>;
  }

  async function watch(
    library: Partial<LibraryState>,
    listed: Record<string, number>,
    poll = false,
  ) {
    commitLibrary(libraryWith(library));
    for (const [id, count] of Object.entries(listed)) source.listed.set(id, count);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const view = render(
      <QueryClientProvider client={client}>
        <Watched poll={poll} />
      </QueryClientProvider>,
    );
    await settle();
    return () => JSON.parse(view.container.textContent ?? '') as [string, number][];
  }

  const seenCounts = () => [
    ...currentLibrary().favorites.map((row) => [row.animeId, row.seenEpisodeCount]),
    ...currentLibrary().mangaFavorites.map((row) => [`manga:${row.mangaId}`, row.seenChapterCount]),
  ];

  test.each<[string, Partial<LibraryState>, Record<string, number>, [string, number][], unknown[]]>(
    [
      [
        'episodes beyond the seen count are new',
        { favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12 })] },
        { a: 14 },
        [['a', 2]],
        [['a', 12]],
      ],
      [
        'without a seen count the listed count becomes the baseline, nothing is new',
        { favorites: [favoriteRow('a', 1, { seenEpisodeCount: null })] },
        { a: 9 },
        [],
        [['a', 9]],
      ],
      [
        'fewer episodes than seen: not new, the seen count stays',
        { favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12 })] },
        { a: 10 },
        [],
        [['a', 12]],
      ],
      [
        'a page that cannot be read contributes nothing and sets no baseline',
        { favorites: [favoriteRow('a', 1, { seenEpisodeCount: null })] },
        {},
        [],
        [['a', null]],
      ],
      [
        'a movie is never read, counted or given a seen count',
        { favorites: [favoriteRow('oploverz:gerhana', 1, { seenEpisodeCount: null })] },
        {},
        [],
        [['oploverz:gerhana', null]],
      ],
      [
        'manga chapters count the same way, baselines included',
        {
          mangaFavorites: [
            mangaFavoriteRow('m', 1, { seenChapterCount: 40 }),
            mangaFavoriteRow('n', 1, { seenChapterCount: null }),
          ],
        },
        { 'manga:m': 43, 'manga:n': 7 },
        [['m', 3]],
        [
          ['manga:m', 40],
          ['manga:n', 7],
        ],
      ],
    ],
  )('%s', async (_name, library, listed, expected, seen) => {
    const counts = await watch(library, listed);
    expect(counts()).toEqual(expected);
    expect(seenCounts()).toEqual(seen);
    expect(source.reads.filter((id) => id.startsWith('oploverz:'))).toEqual([]);
  });

  test('polling reads every page again each 30 minutes; without polling nothing is read again', async () => {
    const library = {
      favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12 })],
      mangaFavorites: [mangaFavoriteRow('m', 1, { seenChapterCount: 40 })],
    };
    const counts = await watch(library, { a: 12, 'manga:m': 40 }, true);
    expect(counts()).toEqual([]);
    source.listed.set('a', 14);
    source.listed.set('manga:m', 41);
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 100));
    expect(source.reads).toEqual(['a', 'manga:m']);
    await act(() => vi.advanceTimersByTimeAsync(100));
    await settle();
    expect(counts()).toEqual([
      ['a', 2],
      ['m', 1],
    ]);
    expect(source.reads).toEqual(['a', 'manga:m', 'a', 'manga:m']);
  });

  test('without polling a page is read once, however much time passes', async () => {
    await watch({ favorites: [favoriteRow('a', 1)] }, { a: 12 });
    await act(() => vi.advanceTimersByTimeAsync(3 * POLL_INTERVAL_MS));
    expect(source.reads).toEqual(['a']);
  });

  test('adding a favorite reads its page at once, and its existing episodes are not new', async () => {
    const counts = await watch({ favorites: [] }, { a: 5 });
    expect(source.reads).toEqual([]);
    act(() =>
      commitLibrary(libraryWith({ favorites: [favoriteRow('a', 1, { seenEpisodeCount: null })] })),
    );
    await settle();
    expect(source.reads).toEqual(['a']);
    expect(counts()).toEqual([]);
    expect(seenCounts()).toEqual([['a', 5]]);
  });
});

describe('the watchers read in the background', () => {
  const STALE_MS = 15 * 60_000;

  /** A detail screen of "b" open in the frame, which runs the notifier and the badge. */
  function Frame({ favoritesOpen }: { favoritesOpen: boolean }) {
    const shown = useQuery(animeDetailQuery('b'));
    return (
      <>
        <NewReleaseNotifier animePath={animePath} mangaPath={mangaPath} />
        <NewItemsBadge />
        <h1>{shown.data?.title}</h1>
        {favoritesOpen ? <FavoritesCounts /> : null}
      </>
    );
  }

  /** What the favorites screen reads: the watchers without polling. */
  function FavoritesCounts() {
    return <output>{useWatchAnimeFavorites().size}</output>;
  }

  afterEach(() => {
    focusManager.setFocused(undefined);
    onlineManager.setOnline(true);
  });

  test.each<[string, (client: QueryClient, openFavorites: () => void) => unknown, string[]]>([
    [
      'a pull to refresh',
      (client) => client.refetchQueries({ type: 'active', predicate: isShownQuery }),
      ['b'],
    ],
    [
      'the window showing again',
      () => {
        focusManager.setFocused(false);
        focusManager.setFocused(true);
      },
      ['b'],
    ],
    [
      'the network coming back',
      () => {
        onlineManager.setOnline(false);
        onlineManager.setOnline(true);
      },
      ['b'],
    ],
    ['the favorites screen opening', (_client, openFavorites) => openFavorites(), []],
  ])(
    'past the stale time, %s reads again only what a screen shows; the poll reads each favorite',
    async (_name, event, reread) => {
      commitLibrary(libraryWith({ favorites: [favoriteRow('a', 1), favoriteRow('b', 2)] }));
      source.listed.set('a', 12);
      source.listed.set('b', 12);
      const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
      const frame = (favoritesOpen: boolean) => (
        <QueryClientProvider client={client}>
          <Frame favoritesOpen={favoritesOpen} />
        </QueryClientProvider>
      );
      const view = render(frame(false));
      await settle();
      expect(source.reads).toEqual(['a', 'b']);

      await act(() => vi.advanceTimersByTimeAsync(STALE_MS));
      await act(async () => {
        await event(client, () => view.rerender(frame(true)));
      });
      await settle();
      expect(source.reads.slice(2)).toEqual(reread);

      await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
      await settle();
      expect(source.reads.slice(2)).toEqual([...reread, 'a', 'b']);
    },
  );
});

describe('the notifier', () => {
  interface Host {
    granted?: boolean;
    requested?: string;
    /** Answers of successive `show_notification` calls; null shows it. */
    shows?: (string | null)[];
  }

  function startHost({ granted = true, requested = 'granted', shows = [] }: Host = {}): FakeHost {
    let shown = 0;
    return fakeHost({
      'notification.isPermissionGranted': () => ({ json: granted }),
      'notification.requestPermission': () => ({ json: requested }),
      show_notification: (): HostAnswer => {
        const failure = shows[shown++] ?? null;
        return failure === null ? { json: null } : { failure };
      },
      save_watchlist: () => ({ json: null }),
    });
  }

  async function run(library: Partial<LibraryState>, listed: Record<string, number>) {
    commitLibrary(libraryWith(library));
    for (const [id, count] of Object.entries(listed)) source.listed.set(id, count);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <QueryClientProvider client={client}>
        <NewReleaseNotifier animePath={animePath} mangaPath={mangaPath} />
        <NewItemsBadge />
      </QueryClientProvider>,
    );
    await settle();
  }

  const shown = (host: FakeHost) =>
    host.sent.filter((call) => call.command === 'show_notification').map((call) => call.args);

  const badge = () => screen.queryByRole('status', { name: BADGE_LABEL })?.textContent ?? null;

  const counts = () => [
    ...currentLibrary().favorites.map((r) => [
      r.animeId,
      r.seenEpisodeCount,
      r.notifiedEpisodeCount,
    ]),
    ...currentLibrary().mangaFavorites.map((r) => [
      `manga:${r.mangaId}`,
      r.seenChapterCount,
      r.notifiedChapterCount,
    ]),
  ];

  test('new episodes are announced once per total, and seeing the page clears the badge', async () => {
    const host = startHost();
    await run(
      { favorites: [favoriteRow('a', 1, { title: 'Ksatria', seenEpisodeCount: 12 })] },
      {
        a: 14,
      },
    );
    expect(shown(host)).toEqual([
      { title: 'Ksatria', body: '2 episode baru sudah rilis', path: '/anime/a' },
    ]);
    expect(counts()).toEqual([['a', 12, 14]]);
    expect(badge()).toBe('1');
    expect(screen.getByRole('status')).toHaveProperty(
      'ariaLabel',
      '1 favorit punya episode atau chapter baru',
    );

    source.listed.set('a', 15);
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await settle();
    expect(shown(host)).toEqual([
      { title: 'Ksatria', body: '2 episode baru sudah rilis', path: '/anime/a' },
      { title: 'Ksatria', body: '3 episode baru sudah rilis', path: '/anime/a' },
    ]);
    expect(counts()).toEqual([['a', 12, 15]]);
    expect(badge()).toBe('1');

    act(() => setSeenEpisodeCount('a', 15));
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await settle();
    expect(counts()).toEqual([['a', 15, 15]]);
    expect(badge()).toBeNull();
    expect(shown(host)).toHaveLength(2);
  });

  test.each<[string, Host, Partial<LibraryState>, Record<string, number>, unknown[], unknown[]]>([
    [
      'a movie favorite is never read, counted or announced',
      {},
      { favorites: [favoriteRow('oploverz:gerhana', 1, { seenEpisodeCount: null })] },
      {},
      [],
      [['oploverz:gerhana', null, null]],
    ],
    [
      'a favorite without a seen count takes the listed count, without a notification',
      {},
      { favorites: [favoriteRow('a', 1, { seenEpisodeCount: null })] },
      { a: 14 },
      [],
      [['a', 14, null]],
    ],
    [
      'fewer episodes than seen: nothing, and the seen count stays',
      {},
      { favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12 })] },
      { a: 10 },
      [],
      [['a', 12, null]],
    ],
    [
      'a total already announced is not announced again',
      {},
      { favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12, notifiedEpisodeCount: 14 })] },
      { a: 14 },
      [],
      [['a', 12, 14]],
    ],
    [
      'refused permission: nothing shown, the totals still marked',
      { granted: false, requested: 'denied' },
      { favorites: [favoriteRow('a', 1, { seenEpisodeCount: 12 })] },
      { a: 14 },
      [],
      [['a', 12, 14]],
    ],
    [
      'permission given on request: shown',
      { granted: false, requested: 'granted' },
      { favorites: [favoriteRow('a', 1, { title: 'A', seenEpisodeCount: 12 })] },
      { a: 13 },
      [{ title: 'A', body: '1 episode baru sudah rilis', path: '/anime/a' }],
      [['a', 12, 13]],
    ],
    [
      'anime first, then manga, each in favorites order',
      {},
      {
        favorites: [
          favoriteRow('b', 1, { title: 'B', seenEpisodeCount: 3 }),
          favoriteRow('a', 2, { title: 'A', seenEpisodeCount: 1 }),
        ],
        mangaFavorites: [mangaFavoriteRow('m', 1, { title: 'M', seenChapterCount: 40 })],
      },
      { a: 2, b: 5, 'manga:m': 44 },
      [
        { title: 'B', body: '2 episode baru sudah rilis', path: '/anime/b' },
        { title: 'A', body: '1 episode baru sudah rilis', path: '/anime/a' },
        { title: 'M', body: '4 chapter baru sudah rilis', path: '/manga/m' },
      ],
      [
        ['b', 3, 5],
        ['a', 1, 2],
        ['manga:m', 40, 44],
      ],
    ],
    [
      'a failing notification ends its batch; every total stays marked',
      { shows: [null, 'Notifikasi ditolak'] },
      {
        favorites: [
          favoriteRow('a', 1, { title: 'A', seenEpisodeCount: 1 }),
          favoriteRow('b', 2, { title: 'B', seenEpisodeCount: 1 }),
        ],
        mangaFavorites: [
          mangaFavoriteRow('m', 1, { title: 'M', seenChapterCount: 1, notifiedChapterCount: null }),
        ],
      },
      { a: 2, b: 2, 'manga:m': 2 },
      [
        { title: 'A', body: '1 episode baru sudah rilis', path: '/anime/a' },
        { title: 'B', body: '1 episode baru sudah rilis', path: '/anime/b' },
      ],
      [
        ['a', 1, 2],
        ['b', 1, 2],
        ['manga:m', 1, 2],
      ],
    ],
  ])('%s', async (_name, hostAnswers, library, listed, expectedShown, expectedCounts) => {
    const host = startHost(hostAnswers);
    await run(library, listed);
    expect(shown(host)).toEqual(expectedShown);
    expect(counts()).toEqual(expectedCounts);
    expect(host.commands()).not.toContain('save_watchlist');
    expect(source.reads.filter((id) => id.startsWith('oploverz:'))).toEqual([]);
  });

  test('notifications of one batch go out one at a time', async () => {
    let open = 0;
    let most = 0;
    let sent = 0;
    fakeHost({
      'notification.isPermissionGranted': () => ({ json: true }),
      show_notification: async () => {
        sent++;
        most = Math.max(most, ++open);
        await new Promise((done) => setTimeout(done, 10));
        open--;
        return { json: null };
      },
    });
    await run(
      {
        favorites: [
          favoriteRow('a', 1, { seenEpisodeCount: 1 }),
          favoriteRow('b', 2, { seenEpisodeCount: 1 }),
        ],
      },
      { a: 2, b: 3 },
    );
    await settle();
    expect([sent, most]).toEqual([2, 1]);
  });

  describe('on a mobile host', () => {
    beforeEach(() => {
      vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(
        'Mozilla/5.0 (Linux; ANDROID 14) AppleWebKit/537.36',
      );
    });

    const snapshots = (host: FakeHost) =>
      host.sent
        .filter((call) => call.command === 'save_watchlist')
        .map((call) => JSON.parse(call.args.json as string) as Record<string, unknown>);

    test('the watchlist goes to the host whenever it changes, and nothing is announced', async () => {
      const host = startHost();
      await run(
        {
          favorites: [
            favoriteRow('a', 1, { title: 'A', seenEpisodeCount: 12 }),
            favoriteRow('oploverz:gerhana', 2, { title: 'Gerhana' }),
          ],
          mangaFavorites: [mangaFavoriteRow('m', 1, { title: 'M', seenChapterCount: null })],
        },
        { a: 14, 'manga:m': 7 },
      );
      expect(host.sent.find((call) => call.command === 'save_watchlist')?.args.json).toBe(
        '{"baseUrl":"https://otakudesu.blog","favorites":[{"animeId":"a","title":"A","seenEpisodeCount":12}],' +
          '"komikuBaseUrl":"https://komiku.org","mangaFavorites":[{"mangaId":"m","title":"M","seenChapterCount":null}]}',
      );
      // The manga's first read gave it a baseline, which is a change of the watchlist.
      expect(snapshots(host).map((s) => s.mangaFavorites)).toEqual([
        [{ mangaId: 'm', title: 'M', seenChapterCount: null }],
        [{ mangaId: 'm', title: 'M', seenChapterCount: 7 }],
      ]);
      expect(host.commands()).not.toContain('show_notification');
      expect(counts()).toEqual([
        ['a', 12, null],
        ['oploverz:gerhana', 12, null],
        ['manga:m', 7, 40],
      ]);

      act(() => setSeenEpisodeCount('a', 14));
      localStorage.setItem(sourceDomainKey('otakudesu'), 'https://otakudesu.baru.example');
      loadSourceRegistry();
      act(() => toggleFavorite('b', 'B', null, 3, null));
      await settle();
      expect(snapshots(host).slice(2)).toEqual([
        {
          baseUrl: 'https://otakudesu.blog',
          favorites: [{ animeId: 'a', title: 'A', seenEpisodeCount: 14 }],
          komikuBaseUrl: 'https://komiku.org',
          mangaFavorites: [{ mangaId: 'm', title: 'M', seenChapterCount: 7 }],
        },
        {
          baseUrl: 'https://otakudesu.baru.example',
          favorites: [
            { animeId: 'b', title: 'B', seenEpisodeCount: 3 },
            { animeId: 'a', title: 'A', seenEpisodeCount: 14 },
          ],
          komikuBaseUrl: 'https://komiku.org',
          mangaFavorites: [{ mangaId: 'm', title: 'M', seenChapterCount: 7 }],
        },
      ]);
      expect(host.commands()).not.toContain('show_notification');
    });

    test('without polling; the permission is asked once there is a favorite', async () => {
      const host = startHost({ granted: false });
      await run({}, { a: 5 });
      expect(host.commands()).not.toContain('notification.isPermissionGranted');
      act(() => toggleFavorite('a', 'A', null, 5, null));
      await settle();
      expect(host.commands().filter((c) => c.startsWith('notification.'))).toEqual([
        'notification.isPermissionGranted',
        'notification.requestPermission',
      ]);
      await act(() => vi.advanceTimersByTimeAsync(2 * POLL_INTERVAL_MS));
      expect(source.reads).toEqual(['a']);
    });

    test('a failed save is sent again with the next change', async () => {
      const saves: string[] = [];
      fakeHost({
        save_watchlist: ({ json }) => {
          saves.push(String(json));
          return saves.length === 1 ? { failure: 'Disk penuh' } : { json: null };
        },
      });
      await run({ favorites: [favoriteRow('a', 1, { seenEpisodeCount: 3 })] }, { a: 3 });
      act(() => setSeenEpisodeCount('a', 4));
      await settle();
      expect(saves.map((text) => JSON.parse(text).favorites[0].seenEpisodeCount)).toEqual([3, 4]);
    });
  });
});
