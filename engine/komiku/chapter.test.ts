import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchChapterPages, parseChapterPages } from './chapter.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const PAGES = 'https://komiku.org';
const NOT_FOUND = { name: 'ApiError', message: 'Halaman chapter tidak ditemukan.', status: 404 };

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

describe('fetchChapterPages', () => {
  it('lists the chapter images in order, leaving out the site assets and images without an address', async () => {
    expect(await fetchChapterPages('pedang-senja-chapter-03')).toEqual({
      id: 'pedang-senja-chapter-03',
      title: 'Pedang Senja Chapter 03',
      mangaId: 'pedang-senja',
      images: [
        `${PAGES}/uploads/chapter/pedang-senja-03/01.png`,
        `${PAGES}/uploads/chapter/pedang-senja-03/02.png`,
        `${PAGES}/uploads/chapter/pedang-senja-03/03.png`,
      ],
    });
    expect(http.requests.map(({ url }) => url)).toEqual([`${PAGES}/pedang-senja-chapter-03/`]);
  });

  it('fails as not found when every image is a site asset', async () => {
    await expect(fetchChapterPages('jinja-no-neko-chapter-88')).rejects.toMatchObject(NOT_FOUND);
  });

  it.each(['../manga/pedang-senja', '?s=x', 'x/../../y', '-x', ''])(
    'requests nothing for the id %j, which is no slug',
    async (id) => {
      await expect(fetchChapterPages(id)).rejects.toMatchObject(NOT_FOUND);
      expect(http.requests).toEqual([]);
    },
  );
});

describe('parseChapterPages', () => {
  it('falls back to the id for the title and to null for the title link', () => {
    const document = new DOMParser().parseFromString(
      '<div class="toolbar"><a href="/manga/bad_slug/">x</a></div><div id="Baca_Komik"><img src="https://cdn.lain.example/1.jpg"></div>',
      'text/html',
    );
    expect(parseChapterPages(document, 'bab-1')).toEqual({
      id: 'bab-1',
      title: 'bab-1',
      mangaId: null,
      images: ['https://cdn.lain.example/1.jpg'],
    });
  });
});
