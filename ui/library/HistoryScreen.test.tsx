import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { commitLibrary, currentLibrary } from '../../library/index.ts';
import { historyRow, libraryWith, progressEntry, readingRow } from '../../library/fixtures.ts';
import type { HistoryEntry } from '../../library/types.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

/** How many listeners the library store holds at the moment. */
const librarySubscribers = vi.hoisted(() => ({ count: 0 }));

vi.mock('../../library/store.ts', async (original) => {
  const store = await original<typeof import('../../library/store.ts')>();
  return {
    ...store,
    subscribeLibrary(listener: () => void) {
      const unsubscribe = store.subscribeLibrary(listener);
      librarySubscribers.count += 1;
      return () => {
        librarySubscribers.count -= 1;
        unsubscribe();
      };
    },
  };
});

// Each test drives the whole screen inside the frame, which takes a loaded machine more than the
// default five seconds.
vi.setConfig({ testTimeout: 20_000 });

async function openHistory(path = '/history') {
  const app = renderApp(['/', path]);
  await screen.findByRole('heading', { name: 'Riwayat' });
  return app;
}

const chip = (name: string) =>
  within(screen.getByRole('group', { name: 'Jenis' })).getByRole('button', { name });
const list = (name: string) => screen.getByRole('list', { name });

beforeEach(() => {
  stubFrameEnvironment({ narrow: false });
  commitLibrary(
    libraryWith({
      history: [
        historyRow('kbp', 2_000, { animeTitle: 'Ksatria Bulan Perak', episodeTitle: 'Episode 7' }),
        historyRow('oploverz:film-senja', 1_000, {
          animeTitle: 'Film Senja',
          episodeId: 'oploverz:film-senja',
          episodeTitle: 'Movie',
        }),
      ],
      watchedEpisodeIds: ['kbp-episode-1', 'kbp-episode-7'],
      progress: { 'kbp-episode-1': progressEntry(754, 1440, 2_000) },
      reading: [
        readingRow('naga', 3_000, { title: 'Naga Hitam', chapterTitle: 'Chapter 3', page: 4 }),
        readingRow('pagi', 2_500, { title: 'Kabut Pagi', chapterTitle: 'Chapter 1', page: 0 }),
      ],
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

test('anime rows continue on the watch or movie screen and show the position only with progress', async () => {
  await openHistory();
  const rows = within(list('Riwayat anime')).getAllByRole('listitem');
  expect(rows).toHaveLength(2);
  const [series, movie] = rows;
  expect(
    within(series).getByRole('link', { name: 'Lanjut Ksatria Bulan Perak Episode 7' }),
  ).toHaveProperty('pathname', '/watch/kbp-episode-1');
  expect(within(series).getByText('12:34 / 24:00')).toBeTruthy();
  expect(within(movie).getByRole('link', { name: 'Lanjut Film Senja Movie' })).toHaveProperty(
    'pathname',
    '/movie/film-senja',
  );
  expect(within(movie).getByRole('link', { name: 'Film Senja' })).toHaveProperty(
    'pathname',
    '/movie/film-senja',
  );
  expect(movie.querySelector('.history-row-clock')).toBeNull();
});

test.each([
  ['Naga Hitam', 'Halaman 5'],
  ['Kabut Pagi', null],
])('the komik row of %s shows the page line %s only past the first page', async (title, line) => {
  await openHistory('/history?tab=komik');
  const row = within(list('Riwayat komik'))
    .getByRole('link', { name: title })
    .closest('li') as HTMLElement;
  expect(row.querySelector('.history-row-page')?.textContent ?? null).toBe(line);
});

test('removing one row keeps the watched marks and positions of its episodes', async () => {
  await openHistory();
  await userEvent.click(
    screen.getByRole('button', { name: 'Hapus Ksatria Bulan Perak dari riwayat' }),
  );
  expect(within(list('Riwayat anime')).getAllByRole('listitem')).toHaveLength(1);
  const library = currentLibrary();
  expect(library.history.map((row) => row.animeId)).toEqual(['oploverz:film-senja']);
  expect(library.watchedEpisodeIds).toEqual(['kbp-episode-1', 'kbp-episode-7']);
  expect(library.progress['kbp-episode-1']).toBeDefined();
});

test('clearing asks in the page first, and clears only the list of the tab it was asked on', async () => {
  const confirm = vi.spyOn(window, 'confirm');
  await openHistory('/history?tab=komik');
  await userEvent.click(screen.getByRole('button', { name: 'Hapus semua' }));
  expect(screen.getByText('Hapus semua riwayat komik?')).toBeTruthy();
  expect(currentLibrary().reading).toHaveLength(2);

  await userEvent.click(screen.getByRole('button', { name: 'Hapus' }));
  expect(confirm).not.toHaveBeenCalled();
  expect(screen.getByText('Belum ada riwayat komik')).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Hapus semua' })).toBeNull();
  expect(currentLibrary().reading).toEqual([]);
  expect(currentLibrary().history).toHaveLength(2);

  await userEvent.click(chip('Anime'));
  await userEvent.click(screen.getByRole('button', { name: 'Hapus semua' }));
  await userEvent.click(screen.getByRole('button', { name: 'Batal' }));
  expect(screen.queryByText('Hapus semua riwayat anime?')).toBeNull();
  expect(currentLibrary().history).toHaveLength(2);
});

test('switching the tab cancels the confirmation, also on coming back', async () => {
  commitLibrary({ ...currentLibrary(), reading: [] });
  await openHistory();
  await userEvent.click(screen.getByRole('button', { name: 'Hapus semua' }));
  expect(screen.getByText('Hapus semua riwayat anime?')).toBeTruthy();

  await userEvent.click(chip('Komik'));
  expect(screen.getByText('Belum ada riwayat komik')).toBeTruthy();
  expect(screen.queryByText(/Hapus semua/)).toBeNull();

  await userEvent.click(chip('Anime'));
  expect(screen.queryByText('Hapus semua riwayat anime?')).toBeNull();
  expect(screen.getByRole('button', { name: 'Hapus semua' })).toBeTruthy();
  expect(currentLibrary().history).toHaveLength(2);
});

test.each([
  ['/history?tab=komik', 'Riwayat komik'],
  ['/history?tab=Komik', 'Riwayat anime'],
  ['/history?tab=manga', 'Riwayat anime'],
])('%s opens on the %s list; switching tabs adds no history entry', async (path, name) => {
  const { router } = await openHistory(path);
  expect(list(name)).toBeTruthy();
  await userEvent.click(chip(name === 'Riwayat komik' ? 'Anime' : 'Komik'));
  await act(() => router.navigate(-1));
  expect(router.state.location.pathname).toBe('/');
});

describe('a long history', () => {
  /** Anime rows "Judul a0" (newest) to "Judul a{count - 1}". */
  function watched(count: number): HistoryEntry[] {
    return Array.from({ length: count }, (_, n) => historyRow(`a${n}`, 1_000_000 - n));
  }

  const shownTitles = () =>
    within(list('Riwayat anime'))
      .getAllByRole('listitem')
      .map((row) => row.querySelector('.history-row-title')?.textContent);
  const pager = () => screen.getByRole('navigation', { name: 'Paginasi' });
  const pagerButton = (name: string) =>
    within(pager()).getByRole('button', { name }) as HTMLButtonElement;
  const status = () => pager().querySelector('.pagination-status')?.textContent;

  beforeEach(() => {
    Element.prototype.scrollIntoView = vi.fn();
  });

  test('ten thousand rows mount one page, and its rows add no library subscription', async () => {
    commitLibrary(libraryWith({ history: watched(1) }));
    const one = await openHistory();
    const withOneRow = librarySubscribers.count;
    expect(screen.queryByRole('navigation', { name: 'Paginasi' })).toBeNull();
    one.unmount();

    commitLibrary(libraryWith({ history: watched(10_000) }));
    await openHistory();
    expect(shownTitles()).toEqual(watched(24).map((row) => row.animeTitle));
    expect(status()).toBe('Halaman 1 dari 417');
    expect(librarySubscribers.count).toBe(withOneRow);
  });

  test('pages live in the address: the pager moves on and back, Back returns to the page before', async () => {
    commitLibrary(libraryWith({ history: watched(50) }));
    const { router } = await openHistory();
    expect(pagerButton('Sebelumnya').disabled).toBe(true);

    await userEvent.click(pagerButton('Berikutnya'));
    expect(router.state.location.search).toBe('?page=2');
    expect(status()).toBe('Halaman 2 dari 3');
    expect(shownTitles()[0]).toBe('Judul a24');
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledTimes(1);

    await userEvent.click(pagerButton('Berikutnya'));
    expect(shownTitles()).toEqual(['Judul a48', 'Judul a49']);
    expect(pagerButton('Berikutnya').disabled).toBe(true);

    await act(() => router.navigate(-1));
    expect(status()).toBe('Halaman 2 dari 3');
    await userEvent.click(pagerButton('Sebelumnya'));
    expect(router.state.location.search).toBe('');
    expect(shownTitles()[0]).toBe('Judul a0');
  });

  test('the komik list pages the same way and keeps its tab', async () => {
    const read = Array.from({ length: 30 }, (_, n) => readingRow(`m${n}`, 1_000_000 - n));
    commitLibrary(libraryWith({ reading: read }));
    const { router } = await openHistory('/history?tab=komik');
    await userEvent.click(pagerButton('Berikutnya'));
    expect(router.state.location.search).toBe('?tab=komik&page=2');
    expect(within(list('Riwayat komik')).getAllByRole('listitem')).toHaveLength(6);

    await userEvent.click(chip('Anime'));
    expect(router.state.location.search).toBe('');
  });

  test.each([
    ['a page that keeps rows stays', 50, 'Judul a24', 'Halaman 2 dari 3', 'Judul a25'],
    [
      'a last page that empties gives way to the one before',
      49,
      'Judul a48',
      'Halaman 2 dari 2',
      'Judul a24',
    ],
  ])('removing a row: %s', async (_, count, removed, shownStatus, firstShown) => {
    commitLibrary(libraryWith({ history: watched(count) }));
    const { router } = await openHistory(count === 50 ? '/history?page=2' : '/history?page=3');
    await userEvent.click(screen.getByRole('button', { name: `Hapus ${removed} dari riwayat` }));
    expect(status()).toBe(shownStatus);
    expect(shownTitles()[0]).toBe(firstShown);
    expect(router.state.location.pathname).toBe('/history');
    expect(currentLibrary().history).toHaveLength(count - 1);
  });

  test('an address past the last page shows the last page', async () => {
    commitLibrary(libraryWith({ history: watched(30) }));
    await openHistory('/history?page=9');
    expect(status()).toBe('Halaman 2 dari 2');
    expect(shownTitles()).toHaveLength(6);
  });
});
