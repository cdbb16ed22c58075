import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fetchGenrePage, fetchGenres } from '../../engine/otakudesu/index.ts';
import type { LinkRef, PagedList } from '../../engine/shared/records.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';
import { heldAnswers, summary } from './testSupport.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchGenres: vi.fn(),
  fetchGenrePage: vi.fn(),
}));

// Each test drives the whole screen inside the frame, which takes a loaded machine more than the
// default five seconds.
vi.setConfig({ testTimeout: 20_000 });

describe('the genre page', () => {
  let genres: ReturnType<typeof heldAnswers<LinkRef[]>>;

  beforeEach(() => {
    stubFrameEnvironment({ narrow: false });
    Element.prototype.scrollIntoView = vi.fn();
    genres = heldAnswers<LinkRef[]>();
    vi.mocked(fetchGenres).mockImplementation(() => genres.call('genres'));
    vi.mocked(fetchGenrePage).mockImplementation(async (genre, page = 1): Promise<PagedList> => ({
      items: [summary(`${genre}-${page}`)],
      pagination: {
        currentPage: page,
        prevPage: page > 1 ? page - 1 : null,
        hasPrevPage: page > 1,
        nextPage: page + 1,
        hasNextPage: true,
        totalPages: 9,
      },
    }));
  });

  afterEach(() => {
    vi.clearAllMocks();
    vi.unstubAllGlobals();
  });

  test('is titled by the genre list, the id standing in until it arrives', async () => {
    renderApp(['/genres/slice-of-life']);
    const title = screen.getByRole('heading', { level: 1 });
    expect(title.textContent).toBe('Genre slice-of-life');
    genres.answer('genres', [{ id: 'slice-of-life', title: 'Slice of Life' }]);
    await screen.findByRole('heading', { level: 1, name: 'Genre Slice of Life' });
  });

  test('keeps its page in the address, one history entry per page', async () => {
    const app = renderApp(['/', '/genres/action?page=abc']);
    await screen.findByText('Judul action-1');
    expect(fetchGenrePage).toHaveBeenLastCalledWith('action', 1, expect.anything());

    await userEvent.click(screen.getByRole('button', { name: /Berikutnya/ }));
    expect(app.router.state.location.search).toBe('?page=2');
    await screen.findByText('Judul action-2');
    expect(screen.getByText('Halaman 2 dari 9')).toBeTruthy();

    await userEvent.click(screen.getByRole('button', { name: /Sebelumnya/ }));
    expect(app.router.state.location.search).toBe('');
    await screen.findByText('Judul action-1');

    await app.navigate(-1);
    expect(app.router.state.location.search).toBe('?page=2');
    expect(await screen.findByText('Judul action-2')).toBeTruthy();
  });
});
