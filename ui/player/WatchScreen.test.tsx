import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import type { StreamServer } from '../../engine/otakudesu/index.ts';
import { fetchAnimeDetail, fetchEpisode, resolveStream } from '../../engine/otakudesu/index.ts';
import {
  commitLibrary,
  currentLibrary,
  DEFAULT_LIBRARY,
  markEpisodesWatched,
} from '../../library/index.ts';
import { downloadMediaUrl, listDownloads } from '../../bridge/index.ts';
import { downloadListOf, downloadOf } from '../../bridge/testing/downloads.ts';
import { fetchMalId } from '../../engine/skipTimes.ts';
import { detail } from '../anime/testSupport.ts';
import { stubFrameEnvironment } from '../testing/frame.tsx';
import { episodeDetail } from './testSupport.ts';
import { WatchScreen } from './WatchScreen.tsx';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchEpisode: vi.fn(),
  fetchAnimeDetail: vi.fn(() => new Promise(() => undefined)),
  resolveStream: vi.fn(),
}));
vi.mock('../../bridge/index.ts', async (original) => ({
  ...(await original<typeof import('../../bridge/index.ts')>()),
  listDownloads: vi.fn(),
  downloadMediaUrl: vi.fn(),
}));

vi.mock('../../engine/skipTimes.ts', async (original) => ({
  ...(await original<typeof import('../../engine/skipTimes.ts')>()),
  fetchMalId: vi.fn(async () => null),
}));

const server = (name: string, quality: string): StreamServer => ({
  name,
  quality,
  token: JSON.stringify({ name, quality }),
});

const episode = episodeDetail({
  servers: [server('filedon', '720p'), server('mega', '720p')],
});

const video = (url: string) => ({ kind: 'video' as const, url });

function renderWatch(episodeId = episode.id) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const router = createMemoryRouter(
    [
      { path: '/watch/:episodeId', element: <WatchScreen /> },
      { path: '/movie/:slug', element: <p>movie screen</p> },
    ],
    { initialEntries: [`/watch/${encodeURIComponent(episodeId)}`] },
  );
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return client;
}

/** The player's media element once it shows this address. */
async function playerOf(url: string) {
  const player = () => document.querySelector<HTMLVideoElement>('.player-box video');
  await waitFor(() => expect(player()?.getAttribute('src')).toBe(url));
  return player()!;
}

const failing = () =>
  screen.findByText('Video tidak bisa diputar. Coba lagi atau pilih server lain.');

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
  vi.mocked(fetchEpisode).mockResolvedValue(episode);
  vi.mocked(resolveStream).mockReset();
  vi.mocked(listDownloads).mockRejectedValue(new Error('no host here'));
  stubFrameEnvironment();
  Element.prototype.scrollIntoView = vi.fn();
});

test('a failed video is resolved once more and plays afresh; a second failure shows the box, whose retry starts again', async () => {
  vi.mocked(resolveStream)
    .mockResolvedValueOnce(video('https://v.test/a.mp4'))
    .mockResolvedValueOnce(video('https://v.test/b.mp4'))
    .mockResolvedValueOnce(video('https://v.test/c.mp4'))
    .mockResolvedValueOnce(video('https://v.test/d.mp4'));
  renderWatch();
  const first = await playerOf('https://v.test/a.mp4');
  expect(screen.getByRole('button', { name: 'filedon', pressed: true })).toBeTruthy();

  fireEvent.error(first);
  const second = await playerOf('https://v.test/b.mp4');
  expect(second).not.toBe(first);
  expect(resolveStream).toHaveBeenCalledTimes(2);

  fireEvent.error(second);
  const alert = (await failing()).closest('[role="alert"]') as HTMLElement;
  expect(resolveStream).toHaveBeenCalledTimes(2);

  await userEvent.click(within(alert).getByRole('button', { name: 'Coba lagi' }));
  const third = await playerOf('https://v.test/c.mp4');
  fireEvent.error(third);
  await playerOf('https://v.test/d.mp4');
  expect(resolveStream).toHaveBeenCalledTimes(4);
});

test("the skip times are looked up only once the video has its first frame, so the lookup does not slow the video's start", async () => {
  const series = detail('ksatria', { newest: 12 });
  vi.mocked(fetchEpisode).mockResolvedValue({ ...episode, animeId: series.id });
  vi.mocked(fetchAnimeDetail).mockResolvedValue(series);
  vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
  vi.mocked(fetchMalId).mockClear();
  renderWatch();
  const player = await playerOf('https://v.test/a.mp4');
  await screen.findByRole('link', { name: `${series.title} · semua episode` });
  expect(fetchMalId).not.toHaveBeenCalled();

  fireEvent.loadedData(player);
  await waitFor(() => expect(fetchMalId).toHaveBeenCalledWith(series.title, expect.anything()));
});

test('a new resolution that gives the failed address again shows the box, not the dead player', async () => {
  vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
  renderWatch();
  fireEvent.error(await playerOf('https://v.test/a.mp4'));
  await failing();
  expect(resolveStream).toHaveBeenCalledTimes(2);
  expect(document.querySelector('.player-box video')).toBeNull();
});

test('choosing another server clears the failure', async () => {
  let resolutions = 0;
  vi.mocked(resolveStream).mockImplementation(async (chosen) =>
    video(`https://v.test/${chosen.name}-${resolutions++}.mp4`),
  );
  renderWatch();
  fireEvent.error(await playerOf('https://v.test/filedon-0.mp4'));
  fireEvent.error(await playerOf('https://v.test/filedon-1.mp4'));
  await failing();
  await act(() => userEvent.click(screen.getByRole('button', { name: 'mega' })));
  fireEvent.error(await playerOf('https://v.test/mega-2.mp4'));
  // The first failure of the new server is again a silent new resolution.
  await playerOf('https://v.test/mega-3.mp4');
  expect(screen.queryByRole('alert')).toBeNull();
});

test("the player's quality menu switches to the playing server in another quality, as its chip does", async () => {
  vi.mocked(fetchEpisode).mockResolvedValue({
    ...episode,
    servers: [...episode.servers, server('filedon', '480p')],
  });
  vi.mocked(resolveStream).mockImplementation(async (chosen) =>
    video(`https://v.test/${chosen.name}-${chosen.quality}.mp4`),
  );
  renderWatch();
  await playerOf('https://v.test/filedon-720p.mp4');

  await userEvent.click(screen.getByRole('button', { name: 'Kualitas 720p' }));
  const menu = screen.getByRole('menu', { name: 'Kualitas' });
  expect(
    within(menu)
      .getAllByRole('menuitemradio')
      .map((item) => item.textContent),
  ).toEqual(['720p', '480p']);
  await userEvent.click(within(menu).getByRole('menuitemradio', { name: '480p' }));
  await playerOf('https://v.test/filedon-480p.mp4');
  const pressed = screen.getByRole('button', { name: 'filedon', pressed: true });
  expect(pressed.closest('.server-row')?.textContent).toMatch(/^480p/);
  expect(screen.getByRole('button', { name: 'Kualitas 480p' })).toBeTruthy();

  // A server in one quality only offers none.
  await userEvent.click(screen.getByRole('button', { name: 'mega' }));
  await playerOf('https://v.test/mega-720p.mp4');
  expect(screen.queryByRole('button', { name: /^Kualitas/ })).toBeNull();
});

test('choosing a server brings the player box into view', async () => {
  vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
  renderWatch();
  await playerOf('https://v.test/a.mp4');
  vi.mocked(Element.prototype.scrollIntoView).mockClear();
  await userEvent.click(screen.getByRole('button', { name: 'mega' }));
  expect(vi.mocked(Element.prototype.scrollIntoView).mock.contexts).toEqual([
    document.querySelector('.player-box'),
  ]);
  expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({
    block: 'nearest',
    behavior: 'smooth',
  });
});

test("the strip's steps lead to their episodes: the neighbours at once, the others with the series' list", async () => {
  const series = detail('ksatria', { newest: 12 });
  let listed: (value: typeof series) => void = () => undefined;
  vi.mocked(fetchAnimeDetail).mockReturnValue(new Promise((resolve) => (listed = resolve)));
  vi.mocked(fetchEpisode).mockResolvedValue({
    ...episode,
    animeId: series.id,
    prevEpisodeId: 'ksatria-episode-11',
    nextEpisodeId: 'ksatria-episode-13',
  });
  vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
  renderWatch();
  const steps = () =>
    [...document.querySelectorAll('.episode-track a')].map((link) => link.getAttribute('href'));
  await waitFor(() =>
    expect(steps()).toEqual(['/watch/ksatria-episode-11', '/watch/ksatria-episode-13']),
  );
  await act(async () => listed(series));
  await waitFor(() =>
    expect(steps()).toEqual([
      '/watch/ksatria-episode-10',
      '/watch/ksatria-episode-11',
      '/watch/ksatria-episode-13',
    ]),
  );
});

describe('a refresh while the episode is shown', () => {
  const series = detail('ksatria', {
    episodes: [{ id: episode.id, title: 'Ksatria Episode 12' }],
  });
  const inSeries = { ...episode, animeId: series.id };
  /** The episode page read again: the same servers with new tokens, as a new nonce gives. */
  const reread = {
    ...inSeries,
    servers: inSeries.servers.map((entry) => ({ ...entry, token: `${entry.token}#2` })),
  };

  beforeEach(() => {
    vi.mocked(fetchEpisode).mockClear().mockResolvedValue(inSeries);
    vi.mocked(fetchAnimeDetail).mockClear().mockResolvedValue(series);
    vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
  });

  test('that fails keeps the playing video and the heading, with a notice and its retry', async () => {
    const client = renderWatch();
    const player = await playerOf('https://v.test/a.mp4');
    vi.mocked(fetchEpisode).mockRejectedValue(new Error('Koneksi gagal. Coba lagi'));
    vi.mocked(resolveStream).mockRejectedValue(new Error('Koneksi gagal. Coba lagi'));
    await act(() => client.refetchQueries());

    await screen.findAllByText('Gagal memuat ulang.');
    expect(document.querySelector('.player-box video')).toBe(player);
    expect(screen.getByRole('heading', { name: 'Ksatria Episode 12' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    vi.mocked(fetchEpisode).mockResolvedValue(inSeries);
    vi.mocked(resolveStream).mockResolvedValue(video('https://v.test/a.mp4'));
    for (const retry of screen.getAllByRole('button', { name: 'Coba lagi' })) {
      await userEvent.click(retry);
    }
    await waitFor(() => expect(screen.queryByText('Gagal memuat ulang.')).toBeNull());
    expect(document.querySelector('.player-box video')).toBe(player);
  });

  test('that brings new server tokens neither resolves the stream again nor restarts the video', async () => {
    const client = renderWatch();
    const player = await playerOf('https://v.test/a.mp4');
    vi.mocked(fetchEpisode).mockResolvedValue(reread);
    await act(() => client.refetchQueries({ queryKey: ['episode'] }));
    await waitFor(() => expect(fetchEpisode).toHaveBeenCalledTimes(2));

    expect(resolveStream).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.player-box video')).toBe(player);
    expect(screen.getByRole('button', { name: 'filedon', pressed: true })).toBeTruthy();
  });

  test('that reads the same values records nothing again', async () => {
    const client = renderWatch();
    await waitFor(() => expect(currentLibrary().history).toHaveLength(1));
    const { watchedAt } = currentLibrary().history[0];
    markEpisodesWatched([episode.id], false);

    vi.mocked(fetchAnimeDetail).mockResolvedValue({ ...series, episodes: [...series.episodes] });
    vi.mocked(fetchEpisode).mockResolvedValue(reread);
    await act(() => client.refetchQueries());
    await waitFor(() => expect(fetchAnimeDetail).toHaveBeenCalledTimes(2));

    expect(currentLibrary().history[0].watchedAt).toBe(watchedAt);
    expect(currentLibrary().watchedEpisodeIds).not.toContain(episode.id);
  });
});

describe('a downloaded movie, stored as its episode 1 under the movie id', () => {
  const MOVIE = 'oploverz:gerhana';
  const downloaded = (state: 'done' | 'missing') =>
    downloadListOf([downloadOf({ id: 7, itemId: MOVIE, title: 'Gerhana', number: '1', state })]);
  const LOCAL = 'http://127.0.0.1:4000/secret/_local/7';

  beforeEach(() => {
    vi.mocked(fetchEpisode).mockClear();
    vi.mocked(downloadMediaUrl).mockReset();
  });

  test('plays from its file without asking any site', async () => {
    vi.mocked(listDownloads).mockResolvedValue(downloaded('done'));
    vi.mocked(downloadMediaUrl).mockResolvedValue(LOCAL);
    renderWatch(MOVIE);
    await playerOf(LOCAL);
    expect(screen.getByText('Diputar dari file unduhan')).toBeTruthy();
    expect(fetchEpisode).not.toHaveBeenCalled();
  });

  test.each([
    ['whose file was removed outside', downloaded('done'), true],
    ['whose file is known to be gone', downloaded('missing'), false],
    ['no longer in the list', { ...downloaded('done'), items: [] }, false],
  ])(
    '%s goes to the movie screen, which streams from the site',
    async (_case, list, triesTheFile) => {
      vi.mocked(listDownloads).mockResolvedValue(list);
      vi.mocked(downloadMediaUrl).mockRejectedValue(new Error('File tidak ditemukan'));
      renderWatch(MOVIE);
      await screen.findByText('movie screen');
      expect(vi.mocked(downloadMediaUrl).mock.calls.length > 0).toBe(triesTheFile);
      expect(fetchEpisode).not.toHaveBeenCalled();
    },
  );
});
