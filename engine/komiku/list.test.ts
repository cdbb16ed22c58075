import { hostFetch } from '../../bridge/http.ts';
import { KITSU_HOST } from '../search.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchMangaList, mangaListPath, searchManga } from './list.ts';
import type { MangaSummary } from './records.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const LISTING = 'https://api.komiku.org';
const PAGES = 'https://komiku.org';
const MANHWA_QUERY = '?orderby=&category_name=manhwa&genre=&genre2=&status=';

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

const ids = (items: MangaSummary[]) => items.map(({ id }) => id);
const requested = () => http.requests.map(({ url }) => url);

describe('mangaListPath', () => {
  it.each([
    ['latest', 1, '/manga/'],
    ['latest', 2, '/manga/page/2/'],
    ['popular', 1, '/other/rekomendasi/'],
    ['popular', 3, '/other/rekomendasi/page/3/'],
    ['manhwa', 1, `/manga/${MANHWA_QUERY}`],
    ['manhwa', 2, `/manga/page/2/${MANHWA_QUERY}`],
    ['manhua', 0, '/manga/?orderby=&category_name=manhua&genre=&genre2=&status='],
    ['constructor', 1, '/manga/?orderby=&category_name=constructor&genre=&genre2=&status='],
  ])('%s, page %i: %s', (kind, page, path) => {
    expect(mangaListPath(kind, page)).toBe(path);
  });
});

describe('fetchMangaList', () => {
  it.each([
    ['latest', undefined, '/manga/', ['pedang-senja', 'jinja-no-neko', 'kota-awan'], null, 2],
    ['latest', 2, '/manga/page/2/', ['naga-perak', 'kisah-seribu-bab'], 1, null],
    ['popular', 1, '/other/rekomendasi/', ['kisah-seribu-bab', 'pedang-senja'], null, 2],
    ['manhwa', 1, `/manga/${MANHWA_QUERY}`, ['pedang-senja'], null, 2],
    ['manhwa', 2, `/manga/page/2/${MANHWA_QUERY}`, ['naga-perak'], 1, null],
  ])('%s, page %s', async (kind, page, path, items, prevPage, nextPage) => {
    const list = await fetchMangaList(kind, page);
    expect(requested()).toEqual([`${LISTING}${path}`]);
    expect(ids(list.items)).toEqual(items);
    expect(list.pagination).toEqual({
      currentPage: page ?? 1,
      prevPage,
      hasPrevPage: prevPage !== null,
      nextPage,
      hasNextPage: nextPage !== null,
      totalPages: null,
    });
  });

  it('reads every field of a card and leaves out cards without a valid slug or a title', async () => {
    const { items } = await fetchMangaList('latest');
    expect(items).toEqual([
      {
        id: 'pedang-senja',
        title: 'Pedang Senja',
        posterUrl: `${PAGES}/uploads/komik/pedang-senja.png?w=300`,
        type: 'Manhwa',
        latestChapter: 'Chapter 03',
        updated: '3 jam lalu',
      },
      {
        id: 'jinja-no-neko',
        title: 'Jinja no Neko',
        posterUrl: `${PAGES}/uploads/komik/jinja-no-neko.png?w=300`,
        type: null,
        latestChapter: null,
        updated: null,
      },
      {
        id: 'kota-awan',
        title: 'Kota Awan',
        posterUrl: `${PAGES}/uploads/komik/kota-awan.png?w=300`,
        type: 'Manhua',
        latestChapter: 'Chapter 40',
        updated: '1 hari lalu',
      },
    ]);
  });

  it('answers an empty list for a page with only the link to a further page', async () => {
    http.override('komikuApi', '/manga/page/9/', {
      contentType: 'text/html',
      body: '<div hx-get="/manga/page/10/"></div>',
    });
    expect(await fetchMangaList('latest', 9)).toEqual({
      items: [],
      pagination: expect.objectContaining({ currentPage: 9, nextPage: 10 }),
    });
  });

  it('passes the fetch failures on', async () => {
    await expect(fetchMangaList('fault-500')).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Sumber komik mengembalikan error (500).',
      status: 500,
    });
  });
});

describe('searchManga', () => {
  it('searches the listing host under the query and under the title Kitsu knows', async () => {
    const found = await searchManga('Twilight Sword');
    expect(ids(found)).toEqual(['pedang-senja']);
    expect(requested()).toEqual([
      `${LISTING}/?post_type=manga&s=Twilight%20Sword`,
      `${KITSU_HOST}/api/edge/manga?filter[text]=Twilight%20Sword&page[limit]=3&fields[manga]=canonicalTitle,titles`,
      `${LISTING}/?post_type=manga&s=Tasogare%20no%20Tsurugi`,
    ]);
  });

  it('ranks the cards of a plain search, dropping invalid slugs', async () => {
    const found = await searchManga('pedang');
    expect(ids(found)).toEqual(['pedang-senja', 'pedang-bulan']);
    expect(found[1].updated).toBe('4 hari lalu');
  });
});
