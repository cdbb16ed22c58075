import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchMovieDetail, parseMovieDetail } from './detail.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const SITE = 'https://vip.oploverz.ltd';
const NOT_FOUND = { name: 'ApiError', message: 'Movie tidak ditemukan.', status: 404 };

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

const page = (body: string) => new DOMParser().parseFromString(body, 'text/html');

describe('fetchMovieDetail', () => {
  it('reads a movie page', async () => {
    expect(await fetchMovieDetail('ksatria-bulan-perak-movie-gerhana')).toEqual({
      title: 'Ksatria Bulan Perak Movie: Gerhana',
      posterUrl: `${SITE}/wp-content/uploads/2025/05/gerhana.png`,
      synopsis: [
        'menceritakan malam ketika bulan perak tertutup bayangan.',
        'Raka harus menyalakan kembali cahaya bulan sebelum fajar.',
      ],
      genres: [
        { id: 'action', title: 'Action' },
        { id: 'fantasy', title: 'Fantasy' },
      ],
      info: [
        { label: 'Status', value: 'Completed' },
        { label: 'Studio', value: 'Studio Fajar' },
        { label: 'Duration', value: '1 hr. 52 min.' },
        { label: 'Season', value: 'Summer 2024' },
        { label: 'Type', value: 'Movie' },
      ],
      episodeUrl: `${SITE}/ksatria-bulan-perak-movie-gerhana-subtitle-indonesia/`,
    });
    expect(http.requests.map(({ url }) => url)).toEqual([
      `${SITE}/anime/ksatria-bulan-perak-movie-gerhana/`,
    ]);
  });

  it('reads a page whose only paragraph is its title and that has no episode list', async () => {
    expect(await fetchMovieDetail('pulau-sunyi-movie')).toEqual({
      title: 'Pulau Sunyi Movie',
      posterUrl: null,
      synopsis: [],
      genres: [],
      info: [
        { label: 'Type', value: 'Movie' },
        { label: 'Status', value: 'Upcoming' },
      ],
      episodeUrl: null,
    });
  });

  it('encodes the slug into the path', async () => {
    await fetchMovieDetail('a b/c?d').catch(() => undefined);
    expect(http.requests.map(({ url }) => url)).toEqual([`${SITE}/anime/a%20b%2Fc%3Fd/`]);
  });

  it.each(['.', '..'])(
    'requests nothing for the slug %j, which would leave "/anime/"',
    async (slug) => {
      await expect(fetchMovieDetail(slug)).rejects.toMatchObject(NOT_FOUND);
      expect(http.requests).toEqual([]);
    },
  );

  it('passes on the status of a page the site does not have', async () => {
    await expect(fetchMovieDetail('tidak-ada')).rejects.toMatchObject({
      message: 'Sumber anime mengembalikan error (404).',
      status: 404,
    });
  });
});

describe('parseMovieDetail', () => {
  it('fails as not found without a heading', () => {
    expect(() =>
      parseMovieDetail(page('<div class="bigcontent"><h1 class="entry-title"> </h1></div>')),
    ).toThrow(expect.objectContaining(NOT_FOUND));
  });

  it.each([
    ['a label in another case', '<b>status:</b> Completed', []],
    ['a label without its colon', '<b>Type</b> TV', [{ label: 'Type', value: 'TV' }]],
    ['a label with two colons', '<b>Type::</b> TV', []],
    ['an empty value', '<b>Studio:</b>  ', []],
    ['a label outside the five', '<b>Released:</b> 2024', []],
  ])('reads an info entry with %s', (_name, entry, info) => {
    const document = page(
      `<h1 class="entry-title">T</h1><div class="info-content"><div class="spe"><span>${entry}</span></div></div>`,
    );
    expect(parseMovieDetail(document).info).toEqual(info);
  });

  it('cuts the title only from the front of the first paragraph', () => {
    const document = page(
      '<h1 class="entry-title">Gerhana</h1><div class="entry-content"><p></p><p>Sinopsis Gerhana.</p><p>Gerhana lagi.</p></div>',
    );
    expect(parseMovieDetail(document).synopsis).toEqual(['Sinopsis Gerhana.', 'Gerhana lagi.']);
  });

  it('takes no episode address off the site', () => {
    const document = page(
      '<h1 class="entry-title">T</h1><div class="eplister"><ul><li><a href="https://lain.example/t-1/">1</a></li></ul></div>',
    );
    expect(parseMovieDetail(document).episodeUrl).toBeNull();
  });
});
