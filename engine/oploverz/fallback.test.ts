import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { findEpisodeOnMovieSite, readEpisodeList } from './fallback.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const SITE = 'https://vip.oploverz.ltd';
const SEARCH = '/?s=Ksatria%20Bulan%20Perak';

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

const requested = () => http.requests.map(({ url }) => url);

/** The fixture search page, served under another query. */
async function searchPageFor(query: string): Promise<void> {
  const body = await (await fixtureHttp()(`${SITE}${SEARCH}`)).text();
  http.override('oploverz', `/?s=${encodeURIComponent(query)}`, { contentType: 'text/html', body });
}

describe('findEpisodeOnMovieSite', () => {
  it('finds the series by its normalised title and lists the episode players', async () => {
    expect(await findEpisodeOnMovieSite('Ksatria Bulan Perak', 12)).toEqual({
      title: 'Ksatria Bulan Perak Subtitle Indonesia Episode 12',
      streams: [
        'https://mega.nz/embed/Kb12Opl#kunci12',
        'https://filedon.co/embed/kbp12-480',
        `${SITE}/player/kbp12-cadangan`,
      ],
    });
    expect(requested()).toEqual([
      `${SITE}${SEARCH}`,
      `${SITE}/anime/ksatria-bulan-perak/`,
      `${SITE}/ksatria-bulan-perak-episode-12-subtitle-indonesia/`,
    ]);
  });

  it.each(['ksatria bulan-perak', 'KSATRIA  BULAN PERAK!', 'Ksatria Bulan Perak Sub Indo'])(
    'finds the series under %j',
    async (title) => {
      await searchPageFor(title);
      expect(await findEpisodeOnMovieSite(title, 12)).not.toBeNull();
    },
  );

  it.each([
    ['a title differing by a season', 'Ksatria Bulan Perak Season 3', 12, 1],
    ['an episode missing from the list', 'Ksatria Bulan Perak', 10, 2],
    ['an episode listed only as 12.5', 'Ksatria Bulan Perak', 12.5, 2],
    ['an episode page without players', 'Ksatria Bulan Perak', 11, 3],
  ])('answers null for %s', async (_name, title, episode, requests) => {
    await searchPageFor(title);
    expect(await findEpisodeOnMovieSite(title, episode)).toBeNull();
    expect(http.requests).toHaveLength(requests);
  });

  it('passes a failed request on', async () => {
    await expect(findEpisodeOnMovieSite('Ksatria Bulan Perak', 13)).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Sumber anime mengembalikan error (404).',
      status: 404,
    });
  });
});

describe('readEpisodeList', () => {
  it('keeps whole numbers with a link on the site; an empty number reads as 0', async () => {
    const response = await http(`${SITE}/anime/ksatria-bulan-perak/`);
    const document = new DOMParser().parseFromString(await response.text(), 'text/html');
    expect(readEpisodeList(document)).toEqual([
      { number: 13, url: `${SITE}/ksatria-bulan-perak-episode-13-subtitle-indonesia/` },
      { number: 12, url: `${SITE}/ksatria-bulan-perak-episode-12-subtitle-indonesia/` },
      { number: 11, url: `${SITE}/ksatria-bulan-perak-episode-11-subtitle-indonesia/` },
      { number: 0, url: `${SITE}/ksatria-bulan-perak-pv-subtitle-indonesia/` },
    ]);
  });
});
