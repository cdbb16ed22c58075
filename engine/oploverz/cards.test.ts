import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchMovieList, movieSummary, searchMovieSite } from './cards.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const SITE = 'https://vip.oploverz.ltd';
const POSTERS = `${SITE}/wp-content/uploads/2025/05`;

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

describe('searchMovieSite', () => {
  it('reads the cards on the site and under "/anime/", in page order', async () => {
    const cards = await searchMovieSite('Ksatria Bulan Perak');
    expect(http.requests.map(({ url }) => url)).toEqual([`${SITE}/?s=Ksatria%20Bulan%20Perak`]);
    expect(cards).toEqual([
      {
        title: 'Ksatria Bulan Perak Subtitle Indonesia',
        url: `${SITE}/anime/ksatria-bulan-perak/`,
        slug: 'ksatria-bulan-perak',
        posterUrl: `${POSTERS}/ksatria-bulan-perak.png`,
        type: 'TV',
      },
      {
        title: 'Ksatria Bulan Perak Movie: Gerhana',
        url: `${SITE}/anime/ksatria-bulan-perak-movie-gerhana/`,
        slug: 'ksatria-bulan-perak-movie-gerhana',
        posterUrl: `${POSTERS}/gerhana.png`,
        type: 'Movie',
      },
      {
        title: 'Ksatria Bulan Perak Season 2',
        url: `${SITE}/anime/ksatria-bulan-perak-season-2/`,
        slug: 'ksatria-bulan-perak-season-2',
        posterUrl: `${POSTERS}/ksatria-s2.png`,
        type: 'TV',
      },
      {
        title: 'Kisah Lain Movie',
        url: `${SITE}/anime/kisah-lain-movie/`,
        slug: 'kisah-lain-movie',
        posterUrl: `${POSTERS}/kisah-lain.png`,
        type: 'Movie',
      },
      {
        title: 'Ksatria Bulan Perak Movie: Fajar',
        url: `${SITE}/anime/ksatria-bulan-perak-movie-fajar/`,
        slug: 'ksatria-bulan-perak-movie-fajar',
        posterUrl: `${POSTERS}/gerhana.png`,
        type: 'Movie',
      },
      {
        title: 'Ksatria Bulan Perak Special',
        url: `${SITE}/anime/ksatria-bulan-perak-special/`,
        slug: 'ksatria-bulan-perak-special',
        posterUrl: null,
        type: 'Special',
      },
    ]);
  });

  it('answers an empty list for a page without cards', async () => {
    http.override('oploverz', '/?s=tidak%20ada', {
      contentType: 'text/html',
      body: '<div class="listupd"><p>Kosong</p></div>',
    });
    expect(await searchMovieSite('tidak ada')).toEqual([]);
  });
});

describe('fetchMovieList', () => {
  it.each([
    [
      undefined,
      '/anime/?type=Movie&order=update',
      ['oploverz:ksatria-bulan-perak-movie-gerhana', 'oploverz:pulau-sunyi-movie'],
      null,
      2,
    ],
    [2, '/anime/?type=Movie&order=update&page=2', ['oploverz:kisah-lain-movie'], 1, null],
  ])('page %s asks for %s', async (page, path, ids, prevPage, nextPage) => {
    const list = await fetchMovieList(page);
    expect(http.requests.map(({ url }) => url)).toEqual([`${SITE}${path}`]);
    expect(list.items.map(({ id }) => id)).toEqual(ids);
    expect(list.pagination).toEqual({
      currentPage: page ?? 1,
      prevPage,
      hasPrevPage: prevPage !== null,
      nextPage,
      hasNextPage: nextPage !== null,
      totalPages: null,
    });
  });

  it('gives movie ids and leaves out cards off the site or off "/anime/"', async () => {
    const { items } = await fetchMovieList();
    expect(items).toEqual([
      {
        id: 'oploverz:ksatria-bulan-perak-movie-gerhana',
        title: 'Ksatria Bulan Perak Movie: Gerhana',
        posterUrl: `${POSTERS}/gerhana.png`,
        latestEpisode: null,
        releaseDay: null,
        latestReleaseDate: null,
      },
      {
        id: 'oploverz:pulau-sunyi-movie',
        title: 'Pulau Sunyi Movie',
        posterUrl: null,
        latestEpisode: null,
        releaseDay: null,
        latestReleaseDate: null,
      },
    ]);
  });

  it('passes the fetch failures on', async () => {
    http.override('oploverz', '/anime/?type=Movie&order=update&page=3', { status: 503 });
    await expect(fetchMovieList(3)).rejects.toMatchObject({
      message: 'Sumber anime mengembalikan error (503).',
      status: 503,
    });
  });
});

describe('movieSummary', () => {
  it('keeps title and poster under the movie id', () => {
    const item = { title: 'T', url: `${SITE}/anime/t/`, slug: 't', posterUrl: null, type: '' };
    expect(movieSummary(item)).toMatchObject({ id: 'oploverz:t', title: 'T', posterUrl: null });
  });
});
