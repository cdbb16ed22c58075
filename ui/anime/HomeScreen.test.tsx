import { Profiler } from 'react';
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ApiError } from '../../engine/apiError.ts';
import { fetchMovieList } from '../../engine/oploverz/index.ts';
import {
  fetchAnimeDetail,
  fetchAnimeList,
  fetchGenres,
  fetchHome,
  type AnimeDetail,
  type HomeFeed,
} from '../../engine/otakudesu/index.ts';
import type { PagedList } from '../../engine/shared/records.ts';
import { searchAnime } from '../../engine/search.ts';
import { commitLibrary, saveProgress } from '../../library/index.ts';
import { historyRow, libraryWith, progressEntry } from '../../library/fixtures.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';
import { frameRoutes } from '../frame/routes.tsx';
import { HomeScreen } from './HomeScreen.tsx';
import { detail, heldAnswers, summary } from './testSupport.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchHome: vi.fn(),
  fetchAnimeDetail: vi.fn(),
  fetchGenres: vi.fn(),
  fetchAnimeList: vi.fn(),
}));
vi.mock('../../engine/oploverz/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchMovieList: vi.fn(),
}));
vi.mock('../../engine/search.ts', async (original) => ({
  ...(await original<object>()),
  searchAnime: vi.fn(),
}));

// Each test drives the whole screen inside the frame, which takes a loaded machine more than the
// default five seconds.
vi.setConfig({ testTimeout: 20_000 });

const HOME: HomeFeed = {
  ongoing: [summary('kbp', { title: 'Ksatria Bulan Perak' }), summary('roti')],
  completed: [summary('angin', { title: 'Penjaga Menara Angin' }), summary('biru')],
};

function listPage(prefix: string, page: number): PagedList {
  return {
    items: [1, 2].map((n) => summary(`${prefix}-${page}-${n}`)),
    pagination: {
      currentPage: page,
      prevPage: page > 1 ? page - 1 : null,
      hasPrevPage: page > 1,
      nextPage: page + 1,
      hasNextPage: true,
      totalPages: null,
    },
  };
}

let details: ReturnType<typeof heldAnswers<AnimeDetail>>;

beforeEach(() => {
  stubFrameEnvironment({ narrow: false });
  Element.prototype.scrollIntoView = vi.fn();
  commitLibrary(libraryWith({}));
  details = heldAnswers<AnimeDetail>();
  vi.mocked(fetchAnimeDetail).mockImplementation((id) => details.call(id));
  vi.mocked(fetchHome).mockResolvedValue(HOME);
  vi.mocked(fetchGenres).mockResolvedValue([{ id: 'action', title: 'Action' }]);
  vi.mocked(fetchAnimeList).mockImplementation(async (kind, page = 1) => listPage(kind, page));
  vi.mocked(fetchMovieList).mockImplementation(async (page = 1) => listPage('movie', page));
  vi.mocked(searchAnime).mockResolvedValue([summary('kbp', { title: 'Ksatria Bulan Perak' })]);
});

afterEach(() => {
  vi.clearAllMocks();
  vi.unstubAllGlobals();
});

const heading = (name: string | RegExp) => screen.queryByRole('heading', { name, level: 2 });

function answerDetails(scores: Record<string, string | null>) {
  for (const [id, score] of Object.entries(scores)) details.answer(id, detail(id, { score }));
}

describe('the continue-watching row', () => {
  test('is absent with an empty history', async () => {
    renderApp(['/']);
    await screen.findByRole('heading', { name: 'Jelajahi' });
    expect(heading('Lanjutkan menonton')).toBeNull();
  });

  test('shows the three newest entries, the later ones only on wider windows', async () => {
    commitLibrary(
      libraryWith({ history: [1, 2, 3, 4, 5].map((n) => historyRow(`seri-${n}`, 100 - n)) }),
    );
    renderApp(['/']);
    const section = heading('Lanjutkan menonton')!.closest('section')!;
    const cards = section.querySelectorAll('article');
    expect([...cards].map((card) => card.textContent?.slice(0, 12))).toEqual([
      'Judul seri-1',
      'Judul seri-2',
      'Judul seri-3',
    ]);
    expect([...cards].map((card) => card.className)).toEqual([
      'panel continue-card',
      'panel continue-card hide-below-768',
      'panel continue-card hide-below-1280',
    ]);
    expect(
      within(section)
        .getByRole('link', { name: /Riwayat/ })
        .getAttribute('href'),
    ).toBe('/history');
  });

  test('offers the next episode once it is out and the entry is near its end', async () => {
    commitLibrary(
      libraryWith({
        history: [
          historyRow('kbp', 1, { episodeId: 'kbp-episode-11', episodeTitle: 'Episode 11' }),
        ],
        progress: { 'kbp-episode-11': progressEntry(1400, 1440, 1) },
      }),
    );
    renderApp(['/']);
    const card = heading('Lanjutkan menonton')!.closest('section')!.querySelector('article')!;
    expect(within(card).getByRole('link', { name: /Lanjut Ep 11/ })).toBeTruthy();
    await act(async () => details.answer('kbp', detail('kbp', { newest: 12 })));
    const play = await within(card).findByRole('link', { name: /Tonton Ep 12/ });
    expect(play.getAttribute('href')).toBe('/watch/kbp-episode-12');
    expect(card.textContent).toContain('Ep 12 sudah keluar');
    expect(card.textContent).toContain('Episode 11 · sisa 1 menit');
  });

  test('a movie entry asks for no series detail and plays on in the movie screen', async () => {
    commitLibrary(
      libraryWith({
        history: [
          historyRow('oploverz:gerhana', 1, {
            episodeId: 'oploverz:gerhana',
            episodeTitle: 'Movie',
          }),
        ],
      }),
    );
    renderApp(['/']);
    const card = heading('Lanjutkan menonton')!.closest('section')!.querySelector('article')!;
    const play = within(card).getByRole('link', { name: /Lanjut Ep Movie/ });
    expect(play.getAttribute('href')).toBe('/movie/gerhana');
    await waitFor(() => expect(details.calls).toEqual(['kbp', 'roti', 'angin', 'biru']));
  });

  test('a progress save elsewhere does not render the home screen again', async () => {
    commitLibrary(libraryWith({ history: [historyRow('kbp', 1)] }));
    const commits = vi.fn();
    renderApp(
      ['/'],
      frameRoutes([
        {
          index: true,
          element: (
            <Profiler id="home" onRender={commits}>
              <HomeScreen />
            </Profiler>
          ),
        },
      ]),
    );
    await act(async () => answerDetails({ kbp: '8', roti: '7', angin: '6', biru: null }));
    await screen.findByRole('heading', { name: 'Top 10 anime baru' });
    await screen.findByText('Judul ongoing-1-1');
    commits.mockClear();

    act(() => saveProgress('lain-episode-3', 300, 1440));
    expect(commits).not.toHaveBeenCalled();

    act(() => saveProgress('kbp-episode-1', 1380, 1440));
    expect(screen.getByText('Episode 1 · sisa 1 menit')).toBeTruthy();
  });
});

describe('the top ten', () => {
  test('waits for every detail, then ranks by score with two decimals', async () => {
    renderApp(['/']);
    const section = (await screen.findByRole('heading', { name: 'Top 10 anime baru' })).closest(
      'section',
    )!;
    await act(async () => answerDetails({ kbp: '7.9', roti: 'N/A', angin: '8.1' }));
    expect(within(section).queryAllByRole('link')).toEqual([]);

    await act(async () => answerDetails({ biru: '8.1' }));
    const items = await within(section).findAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual([
      '8.101Peringkat 1: Penjaga Menara Angin',
      '8.102Peringkat 2: Judul biru',
      '7.903Peringkat 3: Ksatria Bulan Perak',
    ]);
    expect(within(items[0]).getByRole('link').getAttribute('href')).toBe('/anime/angin');
  });

  test('is left out when no title has a score, and a failed detail only leaves its title out', async () => {
    renderApp(['/']);
    await act(async () => {
      answerDetails({ kbp: null, roti: '' });
      details.fail('angin', new ApiError('Anime tidak ditemukan.', 404));
      details.fail('biru', new ApiError('Anime tidak ditemukan.', 404));
    });
    await screen.findByText('Judul ongoing-1-1');
    expect(heading('Top 10 anime baru')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

test('a failed home page shows its error and retry while the rest of the screen works', async () => {
  commitLibrary(libraryWith({ history: [historyRow('kbp', 1)] }));
  vi.mocked(fetchHome).mockRejectedValueOnce(
    new ApiError('Beranda sumber anime tidak bisa dibaca.'),
  );
  renderApp(['/']);
  const alert = await screen.findByRole('alert');
  expect(alert.textContent).toContain('Beranda sumber anime tidak bisa dibaca.');
  expect(heading('Lanjutkan menonton')).toBeTruthy();
  expect(await screen.findByText('Judul ongoing-1-1')).toBeTruthy();

  await userEvent.click(within(alert).getByRole('button', { name: 'Coba lagi' }));
  await act(async () => answerDetails({ kbp: '7', roti: null, angin: null, biru: null }));
  expect(await screen.findByRole('heading', { name: 'Top 10 anime baru' })).toBeTruthy();
  expect(screen.queryByRole('alert')).toBeNull();
});

describe('the browser', () => {
  const statusChip = (name: string) =>
    within(screen.getByRole('group', { name: 'Status anime' })).getByRole('button', { name });

  test('a status choice shows its list from page 1, and a return starts at the defaults', async () => {
    const app = renderApp(['/']);
    expect(statusChip('Sedang tayang').getAttribute('aria-pressed')).toBe('true');
    await screen.findByText('Judul ongoing-1-1');
    await userEvent.click(screen.getByRole('button', { name: /Berikutnya/ }));
    await screen.findByText('Judul ongoing-2-1');

    await userEvent.click(statusChip('Movie'));
    await screen.findByText('Judul movie-1-1');
    expect(fetchMovieList).toHaveBeenCalledWith(1, expect.anything());
    await userEvent.click(statusChip('Tamat'));
    await screen.findByText('Judul complete-1-1');
    expect(statusChip('Tamat').getAttribute('aria-pressed')).toBe('true');

    await app.navigate('/schedule');
    await app.navigate(-1);
    expect(statusChip('Sedang tayang').getAttribute('aria-pressed')).toBe('true');
    expect(await screen.findByText('Judul ongoing-1-1')).toBeTruthy();
  });

  test('genre chips appear once the genre list is there', async () => {
    renderApp(['/']);
    const genres = await screen.findByRole('list', { name: 'Genre' });
    expect(within(genres).getByRole('link', { name: 'Action' }).getAttribute('href')).toBe(
      '/genres/action',
    );
  });
});

describe('searching', () => {
  test('a search becomes a history entry showing only its results; Tutup and back', async () => {
    const app = renderApp(['/']);
    await userEvent.type(screen.getByRole('searchbox', { name: 'Cari judul anime' }), '  bulan ');
    await userEvent.click(screen.getByRole('button', { name: 'Cari' }));
    expect(app.router.state.location.search).toBe('?q=bulan');
    const results = await screen.findByRole('heading', { name: 'Hasil untuk "bulan"' });
    expect((await screen.findByRole('status')).textContent).toBe('1 hasil');
    expect(searchAnime).toHaveBeenCalledWith('bulan', expect.anything());
    expect(heading('Jelajahi')).toBeNull();

    await userEvent.click(within(results.closest('section')!).getByRole('link', { name: /Tutup/ }));
    expect(app.router.state.location.search).toBe('');
    expect(await screen.findByRole('heading', { name: 'Jelajahi' })).toBeTruthy();

    await app.navigate(-1);
    expect(await screen.findByRole('heading', { name: 'Hasil untuk "bulan"' })).toBeTruthy();
    expect(
      (screen.getByRole('searchbox', { name: 'Cari judul anime' }) as HTMLInputElement).value,
    ).toBe('bulan');
  });

  test.each(['/?q=%20%20', '/?q='])(
    '%s searches nothing and shows the home blocks',
    async (path) => {
      renderApp([path]);
      expect(await screen.findByRole('heading', { name: 'Jelajahi' })).toBeTruthy();
      expect(searchAnime).not.toHaveBeenCalled();
    },
  );

  test('no results says so', async () => {
    vi.mocked(searchAnime).mockResolvedValue([]);
    renderApp(['/?q=xyzzy']);
    expect((await screen.findByRole('status')).textContent).toBe(
      'Tidak ada yang cocok. Coba kata kunci lain atau judul dalam bahasa Jepang.',
    );
  });
});
