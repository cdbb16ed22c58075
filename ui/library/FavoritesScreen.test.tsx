import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fetchMangaDetail } from '../../engine/komiku/index.ts';
import { fetchAnimeDetail } from '../../engine/otakudesu/index.ts';
import { favoriteRow, libraryWith, mangaFavoriteRow } from '../../library/fixtures.ts';
import { commitLibrary, type LibraryState } from '../../library/index.ts';
import { fakeDetailSource } from '../testing/fakeDetailSource.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';
import { sortByNewCount } from './sortByNewCount.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchAnimeDetail: vi.fn(),
}));
vi.mock('../../engine/komiku/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchMangaDetail: vi.fn(),
}));

// Each test drives the whole screen inside the frame, which takes a loaded machine more than the
// default five seconds.
vi.setConfig({ testTimeout: 20_000 });

let source: ReturnType<typeof fakeDetailSource>;

beforeEach(() => {
  stubFrameEnvironment({ narrow: false });
  source = fakeDetailSource();
  vi.mocked(fetchAnimeDetail).mockImplementation(source.anime);
  vi.mocked(fetchMangaDetail).mockImplementation(source.manga);
});
afterEach(() => vi.unstubAllGlobals());

/** The favorites screen over `library`, with the sites listing `listed` items per title. */
async function openFavorites(
  library: Partial<LibraryState>,
  listed: Record<string, number>,
  path = '/favorites',
) {
  commitLibrary(libraryWith(library));
  for (const [id, count] of Object.entries(listed)) source.listed.set(id, count);
  renderApp([path]);
  await screen.findByRole('heading', { name: 'Favorit' });
}

const chip = (name: RegExp) =>
  within(screen.getByRole('group', { name: 'Jenis' })).getByRole('button', { name });

/** Each card as its title, with its badge when it has one. */
const cards = (list: string) =>
  within(screen.getByRole('list', { name: list }))
    .getAllByRole('listitem')
    .map((item) => {
      const title = item.querySelector('.anime-card-title')?.textContent;
      const badge = item.querySelector('.anime-card-tag')?.textContent;
      return badge ? `${title} ${badge}` : title;
    });

test.each<[string, Record<string, number>, string[]]>([
  ['only the oldest has news', { a: 2 }, ['a', 'c', 'b']],
  ['most news first, ties in library order', { a: 1, b: 3, c: 1 }, ['b', 'c', 'a']],
  ['no news keeps the library order', {}, ['c', 'b', 'a']],
  ['a count of 0 sorts as none', { a: 0 }, ['c', 'b', 'a']],
])('sortByNewCount: %s', (_, counts, order) => {
  const favorites = ['c', 'b', 'a'];
  expect(sortByNewCount(favorites, (id) => id, new Map(Object.entries(counts)))).toEqual(order);
});

test('anime favorites with new episodes come first with their badge; the tab counts favorites, not episodes', async () => {
  // Added A, B, C in that order: the library holds them newest first.
  await openFavorites(
    {
      favorites: [
        favoriteRow('c', 3, { title: 'Cahaya', seenEpisodeCount: 5 }),
        favoriteRow('b', 2, { title: 'Bintang', seenEpisodeCount: 8 }),
        favoriteRow('a', 1, { title: 'Angin', seenEpisodeCount: 10 }),
      ],
    },
    { a: 13, b: 8, c: 6 },
  );
  await waitFor(() =>
    expect(cards('Anime favorit')).toEqual(['Angin +3 baru', 'Cahaya +1 baru', 'Bintang']),
  );
  expect(chip(/^Anime/).querySelector('.kind-tabs-badge')?.textContent).toBe('2');
  expect(chip(/^Komik/).querySelector('.kind-tabs-badge')).toBeNull();
});

test('a favorite whose page is not read yet, or fails, has no badge and keeps its place', async () => {
  await openFavorites(
    {
      favorites: [
        favoriteRow('gagal', 2, { title: 'Gagal', seenEpisodeCount: 1 }),
        favoriteRow('baru', 1, { title: 'Baru', seenEpisodeCount: 1 }),
      ],
    },
    { baru: 3 },
  );
  await waitFor(() => expect(cards('Anime favorit')).toEqual(['Baru +2 baru', 'Gagal']));
  expect(chip(/^Anime/).textContent).toBe('Anime1');
});

test('the komik tab shows manga favorites ordered by new chapters, linking to their pages', async () => {
  await openFavorites(
    {
      mangaFavorites: [
        mangaFavoriteRow('senja', 2, { title: 'Pedang Senja', seenChapterCount: 3 }),
        mangaFavoriteRow('awan', 1, { title: 'Kota Awan', seenChapterCount: 38 }),
      ],
    },
    { 'manga:senja': 3, 'manga:awan': 40 },
    '/favorites?tab=komik',
  );
  await waitFor(() =>
    expect(cards('Komik favorit')).toEqual(['Kota Awan +2 baru', 'Pedang Senja']),
  );
  expect(screen.getByRole('link', { name: /Kota Awan/ })).toHaveProperty('pathname', '/manga/awan');
  expect(chip(/^Komik/).querySelector('.kind-tabs-badge')?.textContent).toBe('1');
});

test('empty lists point to the catalogues', async () => {
  await openFavorites({}, {});
  expect(screen.getByText('Belum ada anime favorit')).toBeTruthy();
  expect(screen.getByRole('link', { name: 'Jelajahi anime' })).toHaveProperty('pathname', '/');
  await userEvent.click(chip(/^Komik/));
  expect(screen.getByText('Belum ada komik favorit')).toBeTruthy();
  expect(screen.getByRole('link', { name: 'Jelajahi komik' })).toHaveProperty('pathname', '/manga');
});
