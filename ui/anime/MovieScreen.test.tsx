import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import type { MovieDetail, MovieStream } from '../../engine/oploverz/index.ts';
import { fetchMovieDetail, fetchMovieStreams } from '../../engine/oploverz/index.ts';
import { fetchGenres } from '../../engine/otakudesu/index.ts';
import { enqueueDownload, listDownloads } from '../../bridge/index.ts';
import { downloadListOf, downloadOf } from '../../bridge/testing/downloads.ts';
import { commitLibrary, currentLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { stubFrameEnvironment } from '../testing/frame.tsx';
import { MovieScreen } from './MovieScreen.tsx';

vi.mock('../../engine/oploverz/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/oploverz/index.ts')>()),
  fetchMovieDetail: vi.fn(),
  fetchMovieStreams: vi.fn(),
}));
vi.mock('../../bridge/index.ts', async (original) => ({
  ...(await original<typeof import('../../bridge/index.ts')>()),
  listDownloads: vi.fn(),
  enqueueDownload: vi.fn(),
}));
vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchGenres: vi.fn(),
}));

const movie: MovieDetail = {
  title: 'Gerhana',
  posterUrl: null,
  synopsis: [],
  genres: [
    { id: 'action', title: 'Action' },
    { id: 'mecha-lama', title: 'Mecha Lama' },
  ],
  info: [
    { label: 'Type', value: 'Movie' },
    { label: 'Status', value: 'Completed' },
    { label: 'Duration', value: '1 hr. 52 min.' },
    { label: 'Studio', value: 'Studio Fajar' },
  ],
  episodeUrl: 'https://oploverz.test/gerhana-episode/',
};

const direct = (url: string): MovieStream => ({
  embedUrl: `https://filedon.test/embed/${url}`,
  source: { kind: 'video', url: `https://filedon.test/${url}.mp4` },
});

/** The movie screen over `detail`, or over a site that fails with it. */
function renderMovie(detail: Partial<MovieDetail> | Error = {}) {
  if (detail instanceof Error) vi.mocked(fetchMovieDetail).mockRejectedValue(detail);
  else vi.mocked(fetchMovieDetail).mockResolvedValue({ ...movie, ...detail });
  vi.mocked(fetchGenres).mockResolvedValue([{ id: 'action', title: 'Action' }]);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const router = createMemoryRouter(
    [
      { path: '/movie/:slug', element: <MovieScreen /> },
      { path: '/watch/:id', element: <p>watch screen</p> },
    ],
    { initialEntries: ['/movie/gerhana'] },
  );
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return screen.findByRole('heading', { level: 1 });
}

const player = () => document.querySelector<HTMLVideoElement>('.player-box video');

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
  vi.mocked(fetchMovieStreams).mockReset();
  vi.mocked(listDownloads).mockResolvedValue(downloadListOf([]));
  vi.mocked(enqueueDownload).mockReset();
  stubFrameEnvironment();
  Element.prototype.scrollIntoView = vi.fn();
});

test('facts, only the genres the primary site knows, and play that records the movie', async () => {
  vi.mocked(fetchMovieStreams).mockResolvedValue([direct('a')]);
  await renderMovie();
  expect(screen.getByText('Movie · Tamat · 1 jam 52 mnt')).toBeTruthy();
  await waitFor(() => expect(screen.queryByRole('link', { name: 'Mecha Lama' })).toBeNull());
  expect(screen.getByRole('link', { name: 'Action' })).toBeTruthy();

  await userEvent.click(screen.getByRole('button', { name: 'Tonton movie' }));
  await waitFor(() => expect(player()?.getAttribute('src')).toBe('https://filedon.test/a.mp4'));
  expect(screen.queryByRole('button', { name: /Tonton/ })).toBeNull();
  expect(screen.queryByText('Server')).toBeNull();
  expect(currentLibrary().history[0]).toMatchObject({
    animeId: 'oploverz:gerhana',
    episodeId: 'oploverz:gerhana',
    episodeTitle: 'Movie',
  });
  expect(currentLibrary().watchedEpisodeIds).toEqual(['oploverz:gerhana']);
});

test('a downloaded movie plays its file instead of the site stream, and is recorded', async () => {
  vi.mocked(listDownloads).mockResolvedValue(
    downloadListOf([
      downloadOf({ itemId: 'oploverz:gerhana', title: 'Gerhana', number: '1', state: 'done' }),
    ]),
  );
  await renderMovie();
  await waitFor(() => expect(listDownloads).toHaveBeenCalled());
  // The list's answer reaches the screen after the query's batched notification.
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  await userEvent.click(screen.getByRole('button', { name: 'Tonton movie' }));
  await screen.findByText('watch screen');
  expect(fetchMovieStreams).not.toHaveBeenCalled();
  expect(currentLibrary().history[0]).toMatchObject({ episodeId: 'oploverz:gerhana' });
});

test('a movie without a player page can still be a favorite, without counts', async () => {
  await renderMovie({ episodeUrl: null });
  expect(screen.getByText('Video movie ini belum tersedia.')).toBeTruthy();
  expect(screen.queryByRole('button', { name: /Tonton/ })).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: 'Tambah ke Favorit' }));
  expect(currentLibrary().favorites[0]).toMatchObject({
    animeId: 'oploverz:gerhana',
    seenEpisodeCount: null,
    notifiedEpisodeCount: null,
  });
});

test('a failing video fetches the list once more, then says so until another mirror is chosen', async () => {
  vi.mocked(fetchMovieStreams)
    .mockResolvedValueOnce([direct('a'), direct('b')])
    .mockResolvedValueOnce([direct('a2'), direct('b')]);
  await renderMovie();
  await userEvent.click(screen.getByRole('button', { name: 'Tonton movie' }));
  await waitFor(() => expect(player()?.getAttribute('src')).toBe('https://filedon.test/a.mp4'));
  fireEvent.error(player()!);
  await waitFor(() => expect(player()?.getAttribute('src')).toBe('https://filedon.test/a2.mp4'));
  fireEvent.error(player()!);
  expect(await screen.findByText('Video tidak bisa diputar. Coba server lain.')).toBeTruthy();
  expect(fetchMovieStreams).toHaveBeenCalledTimes(2);

  await userEvent.click(screen.getByRole('button', { name: 'filedon.test 2' }));
  await waitFor(() => expect(player()?.getAttribute('src')).toBe('https://filedon.test/b.mp4'));
});

test('a movie downloads the direct video of the chosen server; an embedded player says it cannot', async () => {
  const embedded: MovieStream = {
    embedUrl: 'https://pemutar.test/embed/x',
    source: { kind: 'embed', url: 'https://pemutar.test/embed/x' },
  };
  vi.mocked(fetchMovieStreams).mockResolvedValue([embedded, direct('b')]);
  await renderMovie();
  await userEvent.click(screen.getByRole('button', { name: 'Tonton movie' }));
  await userEvent.click(await screen.findByRole('button', { name: 'Unduh' }));
  expect(
    screen.getByText(
      'Episode ini hanya bisa ditonton lewat pemutar situs, jadi tidak bisa diunduh.',
    ),
  ).toBeTruthy();
  expect(enqueueDownload).not.toHaveBeenCalled();

  await userEvent.click(screen.getByRole('button', { name: 'filedon.test' }));
  expect(screen.queryByText(/hanya bisa ditonton lewat pemutar situs/)).toBeNull();
  await userEvent.click(screen.getByRole('button', { name: 'Unduh' }));
  await waitFor(() =>
    expect(enqueueDownload).toHaveBeenCalledWith({
      kind: 'episode',
      url: 'https://filedon.test/b.mp4',
      title: 'Gerhana',
      number: '1',
      itemId: 'oploverz:gerhana',
      seriesId: undefined,
      poster: undefined,
    }),
  );
});

test.each([
  ['a finished download offers its file', 'done', true],
  ['an unfinished download offers nothing', 'running', false],
  ['no download offers nothing', null, false],
] as const)('with the site unreachable, %s beside the way back', async (_case, state, offered) => {
  vi.mocked(listDownloads).mockResolvedValue(
    downloadListOf(
      state
        ? [downloadOf({ itemId: 'oploverz:gerhana', title: 'Gerhana', number: '1', state })]
        : [],
    ),
  );
  await renderMovie(new Error('Situs tidak bisa dihubungi.'));
  await screen.findByText('Situs tidak bisa dihubungi.');
  expect(screen.getByRole('button', { name: /Kembali/ })).toBeTruthy();
  await waitFor(() =>
    expect(
      screen.queryByRole('link', { name: 'Putar dari file unduhan' })?.getAttribute('href') ?? null,
    ).toBe(offered ? '/watch/oploverz%3Agerhana' : null),
  );
});
