import { hostFetch } from '../bridge/http.ts';
import { ApiError } from './apiError.ts';
import { SOURCE_USER_AGENT } from './fetch.ts';
import {
  fetchKitsuTitles,
  findRelatedAnime,
  KITSU_HOST,
  searchAcrossTitles,
  searchAnime,
  type KitsuType,
  type SingleSearch,
} from './search.ts';
import { fixtureHttp, type FixtureHttp } from './testing/fixtureHttp.ts';
import type { TitledItem } from './titles.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

function kitsuPath(type: KitsuType, query: string): string {
  return `/api/edge/${type}?filter[text]=${encodeURIComponent(query)}&page[limit]=3&fields[${type}]=canonicalTitle,titles`;
}

/** Kitsu answers `query` with one result per title list: [en_jp, canonical, en]. */
function kitsuAnswers(query: string, results: (string | null)[][], type: KitsuType = 'anime') {
  const data = results.map(([en_jp, canonicalTitle, en], index) => ({
    id: String(index + 1),
    type,
    attributes: { canonicalTitle, titles: { en, en_jp } },
  }));
  http.override('kitsu', kitsuPath(type, query), { body: JSON.stringify({ data }) });
}

const item = (id: string, title = id): TitledItem => ({ id, title });
const ids = (items: TitledItem[]) => items.map(({ id }) => id);

/** A site search answering from a table of query → results; unknown queries find nothing. */
function siteSearch(table: Record<string, TitledItem[]>) {
  return vi.fn<SingleSearch<TitledItem>>(async (query) => table[query] ?? []);
}

const searchedFor = (search: ReturnType<typeof siteSearch>) => search.mock.calls.map(([q]) => q);

describe('fetchKitsuTitles', () => {
  it('asks for three results with sparse fields and the JSON:API media type', async () => {
    await fetchKitsuTitles('Kaze no Tou', 'manga');
    expect(http.requests).toEqual([
      {
        url: `${KITSU_HOST}/api/edge/manga?filter[text]=Kaze%20no%20Tou&page[limit]=3&fields[manga]=canonicalTitle,titles`,
        method: 'GET',
        headers: { 'user-agent': SOURCE_USER_AGENT, accept: 'application/vnd.api+json' },
        body: null,
      },
    ]);
  });

  it('gives each result its visible titles: romanised, canonical, English', async () => {
    expect(await fetchKitsuTitles('Kaze no Tou', 'anime')).toEqual([
      ['Kaze no Tou no Bannin', 'Kaze no Tou no Bannin'],
      ['Kaze no Tou no Bannin Movie', 'Keeper of the Wind Tower: The Movie'],
    ]);
  });

  it.each([
    ['no data', {}, []],
    ['data that is no list', { data: { id: 1 } }, []],
    [
      'resources without attributes or with odd values',
      {
        data: [
          null,
          { attributes: { canonicalTitle: 7, titles: 'x' } },
          { attributes: { canonicalTitle: ' Sora ', titles: { en: '', en_jp: ['x'] } } },
        ],
      },
      [[], [], [' Sora ']],
    ],
    [
      'more results than asked for',
      { data: ['A', 'B', 'C', 'D'].map((t) => ({ attributes: { canonicalTitle: t } })) },
      [['A'], ['B'], ['C']],
    ],
  ])('reads %s', async (_name, answer, lists) => {
    http.override('kitsu', kitsuPath('anime', 'q'), { body: JSON.stringify(answer) });
    expect(await fetchKitsuTitles('q', 'anime')).toEqual(lists);
  });

  it('fails with the fetch layer message for an answer that is not JSON', async () => {
    http.override('kitsu', kitsuPath('anime', 'q'), { fault: 'not-json' });
    await expect(fetchKitsuTitles('q', 'anime')).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Respons bukan JSON yang valid.',
    });
  });
});

describe('searchAcrossTitles', () => {
  it.each([
    [
      'answers an error status',
      () => http.override('kitsu', kitsuPath('anime', 'kaze'), { status: 500 }),
    ],
    [
      'answers no JSON',
      () => http.override('kitsu', kitsuPath('anime', 'kaze'), { fault: 'not-json' }),
    ],
    [
      'cannot be reached',
      () =>
        vi
          .mocked(hostFetch)
          .mockImplementation(fixtureHttp({ origins: { kitsu: 'https://kitsu.invalid' } })),
    ],
    ['finds nothing', () => kitsuAnswers('kaze', [])],
  ])('searches under the query alone when Kitsu %s', async (_name, arrange) => {
    arrange();
    const search = siteSearch({
      kaze: [item('a', 'Lain'), item('b', 'Kaze no Tabi'), item('c', 'kaze')],
    });
    const found = await searchAcrossTitles('kaze', 'anime', search);
    expect(searchedFor(search)).toEqual(['kaze']);
    expect(ids(found)).toEqual(['c', 'b']);
  });

  it('leaves out Kitsu titles that normalise to the query or to fewer than three characters', async () => {
    kitsuAnswers('Sora Gakuen', [
      ['Sora Gakuen', 'SORA-GAKUEN', 'Sora Gakuen Season 2'],
      ['Ab', 'X-1', 'Langit Biru'],
    ]);
    const search = siteSearch({});
    await searchAcrossTitles('Sora Gakuen', 'anime', search);
    expect(searchedFor(search)).toEqual(['Sora Gakuen', 'Langit Biru']);
  });

  it('starts the alternate searches together once the main search has answered, three at most', async () => {
    kitsuAnswers('q', [
      ['Satu', 'Dua Dua'],
      ['Tiga', 'Empat'],
    ]);
    const started: string[] = [];
    let answerMain = () => {};
    const mainAnswered = new Promise<void>((resolve) => (answerMain = resolve));
    let answerAlternates = () => {};
    const alternatesAnswered = new Promise<void>((resolve) => (answerAlternates = resolve));
    const search = vi.fn<SingleSearch<TitledItem>>(async (query) => {
      started.push(query);
      await (query === 'q' ? mainAnswered : alternatesAnswered);
      return [];
    });
    const pending = searchAcrossTitles('q', 'anime', search);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(http.requests).toHaveLength(1);
    expect(started).toEqual(['q']);
    answerMain();
    await vi.waitFor(() => expect(started).toEqual(['q', 'Satu', 'Dua Dua', 'Tiga']));
    answerAlternates();
    await pending;
  });

  it('ranks everything against the query and the first Kitsu result only', async () => {
    kitsuAnswers('Knight', [
      ["Gin'iro no Tsuki no Kishi", 'Knight of the Silver Moon'],
      ['Mahou no Panya-san', 'The Magic Bakery'],
    ]);
    const search = siteSearch({
      Knight: [item('weak', 'Kisah Lain'), item('silver', 'Silver Moon')],
      "Gin'iro no Tsuki no Kishi": [item('giniro', "Gin'iro no Tsuki no Kishi Sub Indo")],
      'Mahou no Panya-san': [item('panya', 'Mahou no Panya-san')],
    });
    const found = await searchAcrossTitles('Knight', 'anime', search);
    expect(searchedFor(search)).toEqual([
      'Knight',
      "Gin'iro no Tsuki no Kishi",
      'Knight of the Silver Moon',
      'Mahou no Panya-san',
    ]);
    // The second Kitsu result's titles do not score, so its exact match counts as weak.
    expect(ids(found)).toEqual(['giniro', 'silver']);
  });

  it('keeps the main search place and record of a result an alternate also found', async () => {
    kitsuAnswers('kaze', [['Angin Timur']]);
    const main = item('kbp', 'Ksatria Bulan Perak');
    const search = siteSearch({
      kaze: [item('lain', 'Lain'), main],
      'Angin Timur': [item('kbp', 'Angin Timur'), item('baru', 'Baru')],
    });
    const found = await searchAcrossTitles('kaze', 'anime', search);
    expect(found).toEqual([item('lain', 'Lain'), main, item('baru', 'Baru')]);
    expect(found[1]).toBe(main);
  });

  it('counts a failed alternate search as no results', async () => {
    kitsuAnswers('kaze', [['Angin Timur', 'Angin Barat']]);
    const search = vi.fn<SingleSearch<TitledItem>>(async (query) => {
      if (query === 'Angin Timur')
        throw new ApiError('Sumber anime mengembalikan error (500).', 500);
      return [item(query)];
    });
    expect(ids(await searchAcrossTitles('kaze', 'anime', search))).toEqual(['kaze', 'Angin Barat']);
  });

  it('fails with the main search failure even when Kitsu answers', async () => {
    kitsuAnswers('kaze', [['Angin Timur']]);
    const failure = new ApiError('Sumber anime tidak merespons. Coba lagi nanti.');
    const search = vi.fn<SingleSearch<TitledItem>>(async (query) => {
      if (query === 'kaze') throw failure;
      return [];
    });
    await expect(searchAcrossTitles('kaze', 'anime', search)).rejects.toBe(failure);
  });

  it('passes on a cancellation that hits the Kitsu request', async () => {
    const controller = new AbortController();
    const reason = new DOMException('Tidak dibutuhkan lagi.', 'AbortError');
    const search = siteSearch({ kaze: [item('a')] });
    const pending = searchAcrossTitles('kaze', 'anime', search, controller.signal);
    controller.abort(reason);
    await expect(pending).rejects.toBe(reason);
  });

  it('passes on a cancellation during the alternate searches', async () => {
    kitsuAnswers('kaze', [['Angin Timur', 'Angin Barat']]);
    const controller = new AbortController();
    const reason = new DOMException('Tidak dibutuhkan lagi.', 'AbortError');
    const search = vi.fn<SingleSearch<TitledItem>>((query, signal) => {
      if (query === 'kaze') return Promise.resolve([item('a')]);
      if (query === 'Angin Barat')
        return Promise.reject(new ApiError('Sumber anime mengembalikan error (500).', 500));
      return new Promise((_resolve, reject) =>
        signal?.addEventListener('abort', () => reject(signal.reason), { once: true }),
      );
    });
    const pending = searchAcrossTitles('kaze', 'anime', search, controller.signal);
    await vi.waitFor(() => expect(search).toHaveBeenCalledTimes(3));
    controller.abort(reason);
    await expect(pending).rejects.toBe(reason);
    expect(search.mock.calls.every(([, signal]) => signal === controller.signal)).toBe(true);
  });
});

const ANIME_SITE = 'https://otakudesu.blog';
const MOVIE_SITE = 'https://vip.oploverz.ltd';
const animeSearchPath = (query: string) => `/?s=${encodeURIComponent(query)}&post_type=anime`;

/** The primary site's search page for `query`, listing results of [slug, title]. */
function animeSiteAnswers(query: string, results: [string, string][]) {
  const items = results
    .map(([slug, title]) => `<li><h2><a href="{{otakudesu}}/anime/${slug}/">${title}</a></h2></li>`)
    .join('');
  // The fake matches overrides on the parsed address, in which an apostrophe is escaped.
  const { pathname, search } = new URL(animeSearchPath(query), ANIME_SITE);
  http.override('otakudesu', pathname + search, {
    contentType: 'text/html',
    body: `<ul class="chivsrc">${items}</ul>`,
  });
}

describe('searchAnime', () => {
  it('searches the primary site under the query and the anime titles of Kitsu', async () => {
    animeSiteAnswers('Knight of the Silver Moon', []);
    animeSiteAnswers("Gin'iro no Tsuki no Kishi", [
      ['ksatria-bulan-perak-sub-indo', 'Ksatria Bulan Perak'],
    ]);
    const found = await searchAnime('Knight of the Silver Moon');
    expect(ids(found)).toEqual(['ksatria-bulan-perak-sub-indo']);
    expect(http.requests.map(({ url }) => url)).toEqual([
      `${ANIME_SITE}${animeSearchPath('Knight of the Silver Moon')}`,
      `${KITSU_HOST}${kitsuPath('anime', 'Knight of the Silver Moon')}`,
      `${ANIME_SITE}${animeSearchPath("Gin'iro no Tsuki no Kishi")}`,
    ]);
  });
});

describe('findRelatedAnime', () => {
  const SELF = 'ksatria-bulan-perak-sub-indo';

  beforeEach(() => {
    animeSiteAnswers('Ksatria Bulan Perak', [
      [SELF, 'Ksatria Bulan Perak (Episode 1 – 12) Sub Indo'],
      ['kisah-ksatria-sub-indo', 'Kisah Ksatria'],
      ['ksatria-bulan-perak-s2-sub-indo', 'Ksatria Bulan Perak Season 2 Sub Indo'],
      ['bulan-perak-sub-indo', 'Bulan Perak'],
      [
        'ksatria-bulan-perak-movie-sub-indo',
        'Ksatria Bulan Perak Movie: Gerhana Subtitle Indonesia',
      ],
    ]);
  });

  it('lists other seasons, then movies of the movie site not already listed', async () => {
    const related = await findRelatedAnime('Ksatria Bulan Perak Season 3: Akhir', SELF);
    expect(related.map(({ id, title }) => [id, title])).toEqual([
      ['ksatria-bulan-perak-s2-sub-indo', 'Ksatria Bulan Perak Season 2'],
      ['ksatria-bulan-perak-movie-sub-indo', 'Ksatria Bulan Perak Movie: Gerhana'],
      ['oploverz:ksatria-bulan-perak-movie-fajar', 'Ksatria Bulan Perak Movie: Fajar'],
    ]);
    expect(http.requests.map(({ url }) => url)).toEqual([
      `${ANIME_SITE}${animeSearchPath('Ksatria Bulan Perak')}`,
      `${KITSU_HOST}${kitsuPath('anime', 'Ksatria Bulan Perak')}`,
      `${MOVIE_SITE}/?s=Ksatria%20Bulan%20Perak`,
    ]);
  });

  it.each([
    ['a base of two characters', 'Ao Season 2'],
    ['a title in another script', '銀色の月の騎士'],
    ['a title that is all remark', ': Kaiko-hen'],
  ])('answers an empty list without a request for %s', async (_name, title) => {
    expect(await findRelatedAnime(title, 'x')).toEqual([]);
    expect(http.requests).toEqual([]);
  });

  it('lists the primary site alone when the movie site fails', async () => {
    http.override('oploverz', '/?s=Ksatria%20Bulan%20Perak', { status: 500 });
    expect(ids(await findRelatedAnime('Ksatria Bulan Perak', SELF))).toEqual([
      'ksatria-bulan-perak-s2-sub-indo',
      'ksatria-bulan-perak-movie-sub-indo',
    ]);
  });

  it('fails when the primary site search fails', async () => {
    http.override('otakudesu', animeSearchPath('Ksatria Bulan Perak'), { status: 502 });
    await expect(findRelatedAnime('Ksatria Bulan Perak', SELF)).rejects.toMatchObject({
      name: 'ApiError',
      status: 502,
    });
  });

  it('passes on a cancellation that hits the movie site search', async () => {
    const controller = new AbortController();
    const reason = new DOMException('Tidak dibutuhkan lagi.', 'AbortError');
    vi.mocked(hostFetch).mockImplementation(async (url, init) => {
      if (url.startsWith(MOVIE_SITE)) controller.abort(reason);
      return http(url, init);
    });
    await expect(findRelatedAnime('Ksatria Bulan Perak', SELF, controller.signal)).rejects.toBe(
      reason,
    );
  });
});
