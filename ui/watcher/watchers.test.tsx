import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render } from '@testing-library/react';
import { fetchMangaDetail } from '../../engine/komiku/index.ts';
import { fetchAnimeDetail } from '../../engine/otakudesu/index.ts';
import { favoriteRow, libraryWith, mangaFavoriteRow } from '../../library/fixtures.ts';
import { commitLibrary, currentLibrary, type LibraryState } from '../../library/index.ts';
import { fakeDetailSource } from './fakeSource.ts';
import { watchAnimeFavorites, watchMangaFavorites } from './index.ts';
import { POLL_INTERVAL_MS } from './watchers.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchAnimeDetail: vi.fn(),
}));
vi.mock('../../engine/komiku/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/komiku/index.ts')>()),
  fetchMangaDetail: vi.fn(),
}));

let source: ReturnType<typeof fakeDetailSource>;

beforeEach(() => {
  vi.useFakeTimers();
  source = fakeDetailSource();
  vi.mocked(fetchAnimeDetail).mockImplementation(source.anime);
  vi.mocked(fetchMangaDetail).mockImplementation(source.manga);
});

afterEach(() => {
  vi.useRealTimers();
});

/** Lets the queries' answers arrive, the cache tell its observers and the effects after them run. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(50));

function Watched({ poll }: { poll: boolean }) {
  const anime = watchAnimeFavorites(poll);
  const manga = watchMangaFavorites(poll);
  return <output>{JSON.stringify([...anime, ...manga])}</output>;
}

async function watch(library: Partial<LibraryState>, listed: Record<string, number>, poll = false) {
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

test.each<[string, Partial<LibraryState>, Record<string, number>, [string, number][], unknown[]]>([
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
])('%s', async (_name, library, listed, expected, seen) => {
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
