import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import type { AnimeDetail } from '../../engine/otakudesu/index.ts';
import { fetchAnimeDetail } from '../../engine/otakudesu/index.ts';
import {
  commitLibrary,
  currentLibrary,
  DEFAULT_LIBRARY,
  type LibraryState,
} from '../../library/index.ts';
import { AnimeDetailScreen } from './AnimeDetailScreen.tsx';
import { detail } from './testSupport.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchAnimeDetail: vi.fn(),
}));
vi.mock('../../engine/search.ts', () => ({ findRelatedAnime: vi.fn(async () => []) }));

const episodes = (count: number) =>
  Array.from({ length: count }, (_, i) => ({
    id: `ep-${count - i}`,
    title: `Episode ${count - i}`,
  }));

const anime = detail('ksatria', {
  title: 'Ksatria Bulan Perak',
  posterUrl: null,
  status: 'Completed',
  totalEpisodes: '12',
  duration: '24 min. per ep.',
  episodes: episodes(12),
});

function renderDetail(over: Partial<AnimeDetail>, library: Partial<LibraryState> = {}) {
  commitLibrary({ ...DEFAULT_LIBRARY, ...library });
  vi.mocked(fetchAnimeDetail).mockResolvedValue({ ...anime, ...over });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const router = createMemoryRouter([{ path: '/anime/:animeId', element: <AnimeDetailScreen /> }], {
    initialEntries: ['/anime/ksatria'],
  });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return screen.findByRole('heading', { level: 1 });
}

const buttonRow = () =>
  [...document.querySelectorAll('.detail-buttons > *')].map(
    (element) =>
      `${element.textContent}${element.getAttribute('href') ? ` → ${element.getAttribute('href')}` : ''}`,
  );

const historyAt = (episodeId: string, episodeTitle: string) => ({
  history: [
    {
      animeId: 'ksatria',
      animeTitle: 'Ksatria Bulan Perak',
      posterUrl: null,
      episodeId,
      episodeTitle,
      watchedAt: 1,
    },
  ],
});

test.each<[string, Partial<AnimeDetail>, Partial<LibraryState>, string[]]>([
  [
    'no history: the oldest episode and the newest',
    {},
    {},
    ['Tonton Ep 1 → /watch/ep-1', 'Terbaru: Ep 12 → /watch/ep-12', 'Tambah ke Favorit'],
  ],
  [
    'a history entry continues there',
    {},
    historyAt('ep-7', 'Episode 7'),
    ['Lanjut Ep 7 → /watch/ep-7', 'Terbaru: Ep 12 → /watch/ep-12', 'Tambah ke Favorit'],
  ],
  [
    'the newest episode as the target shows only the continue button',
    {},
    historyAt('ep-12', 'Episode 12'),
    ['Lanjut Ep 12 → /watch/ep-12', 'Tambah ke Favorit'],
  ],
  [
    'no episodes, no history: only the favorite button',
    { episodes: [] },
    {},
    ['Tambah ke Favorit'],
  ],
])('%s', async (_, over, library, buttons) => {
  await renderDetail(over, library);
  expect(buttonRow()).toEqual(buttons);
});

test('without episodes there is no counter, no bar and a note instead of the grid', async () => {
  await renderDetail({ episodes: [] });
  expect(screen.getByText('Belum ada episode.')).toBeTruthy();
  expect(screen.queryByRole('progressbar')).toBeNull();
  expect(document.querySelector('.episode-count')).toBeNull();
});

test.each<[Partial<AnimeDetail>, string[]]>([
  [{}, ['TV', 'Tamat', '12 episode', '24 mnt/ep']],
  [
    { score: '7.9', totalEpisodes: 'Unknown', status: 'Ongoing' },
    ['7.9', 'TV', 'Sedang tayang', '24 mnt/ep'],
  ],
])('the meta row of %j reads %j, a dot before all but a leading item', async (over, items) => {
  await renderDetail(over);
  const row = [...document.querySelectorAll('.detail-meta > *')];
  expect(row.map((item) => item.textContent)).toEqual(items);
  expect(row.map((item) => item.classList.contains('has-dot'))).toEqual(items.map((_, i) => i > 0));
});

test('the counter and bar follow the marks; adding a favorite stores the episode count as seen', async () => {
  await renderDetail({}, { watchedEpisodeIds: ['ep-1', 'ep-2', 'elsewhere'] });
  expect(document.querySelector('.episode-count')?.textContent).toBe('2 dari 12 ditonton');
  const bar = screen.getByRole('progressbar', { name: 'Episode ditonton' });
  expect([bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax')]).toEqual([
    '2',
    '12',
  ]);

  await userEvent.click(screen.getByRole('button', { name: 'Tambah ke Favorit' }));
  expect(currentLibrary().favorites[0]).toMatchObject({
    animeId: 'ksatria',
    seenEpisodeCount: 12,
    notifiedEpisodeCount: null,
  });
  expect(screen.getByRole('button', { name: 'Favorit', pressed: true })).toBeTruthy();
});

test("opening a favorite's page moves its seen count to the episodes listed now", async () => {
  const favorite = {
    animeId: 'ksatria',
    title: 'Ksatria Bulan Perak',
    posterUrl: null,
    addedAt: 1,
    seenEpisodeCount: 10,
    notifiedEpisodeCount: 11,
  };
  await renderDetail({}, { favorites: [favorite] });
  expect(currentLibrary().favorites[0].seenEpisodeCount).toBe(12);
  expect(
    within(document.querySelector('.detail-buttons')!).getByRole('button', { pressed: true })
      .textContent,
  ).toBe('Favorit');
});
