import {
  fetchAnimeList,
  fetchGenrePage,
  fetchGenres,
  fetchHome,
  fetchSchedule,
  searchAnimeSite,
} from './catalogue.ts';
import type { AnimeSummary } from '../shared/records.ts';
import { failureOf, serveFixtureSites } from '../testing/support.ts';
import { SITE } from './testSupport.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();
const UPLOADS = `${SITE}/wp-content/uploads/2025/04`;

/** Answers one path of the site with the given markup. */
function page(path: string, body: string): void {
  sites.http.override('otakudesu', path, { body, contentType: 'text/html; charset=UTF-8' });
}

const LAYOUT =
  'Tampilan situs anime berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.';
const requestedUrls = () => sites.http.requests.map((request) => request.url);

const summary = (fields: Partial<AnimeSummary> & Pick<AnimeSummary, 'id' | 'title'>) => ({
  posterUrl: null,
  latestEpisode: null,
  releaseDay: null,
  latestReleaseDate: null,
  ...fields,
});

/** The running series as both the home page and the running list show it. */
const KSATRIA = summary({
  id: 'ksatria-bulan-perak-sub-indo',
  title: 'Ksatria Bulan Perak',
  posterUrl: `${UPLOADS}/poster-biru.png`,
  latestEpisode: 12,
  releaseDay: 'Sabtu',
  latestReleaseDate: '19 Apr',
});

const listCard = (slug: string | null, title: string) =>
  `<li><div class="detpost"><div class="epz">Episode 1</div><div class="thumb">${
    slug === null ? '' : `<a href="/anime/${slug}/">`
  }<div class="thumbz"><h2 class="jdlflm">${title}</h2></div>${slug === null ? '' : '</a>'}</div></div></li>`;
const container = (...cards: string[]) => `<div class="venz"><ul>${cards.join('')}</ul></div>`;

describe('poster addresses', () => {
  const image = (attributes: string) => `<img ${attributes}>`;
  const listPage = (poster: string) =>
    container(
      `<li><div class="thumb"><a href="/anime/kisah/"><div class="thumbz">${poster}<h2 class="jdlflm">Kisah</h2></div></a></div></li>`,
    );

  it.each([
    ['a root-relative address', image('src="/wp-content/p.png"'), `${SITE}/wp-content/p.png`],
    ['a scheme-relative address', image('src="//cdn.example/p.png"'), 'https://cdn.example/p.png'],
    [
      'a lazy address relative to the page',
      image('src="data:image/gif;base64,R0l" data-src="p.png"'),
      `${SITE}/ongoing-anime/page/2/p.png`,
    ],
    ['a placeholder alone', image('src="data:image/gif;base64,R0l"'), null],
    ['a script address', image('src="javascript:alert(1)"'), null],
  ])('resolves a list card poster with %s against its page', async (_case, poster, posterUrl) => {
    page('/ongoing-anime/page/2/', listPage(poster));
    const { items } = await fetchAnimeList('ongoing', 2);
    expect(items.map((item) => item.posterUrl)).toEqual([posterUrl]);
  });

  it('resolves the posters of genre cards and search results against their pages', async () => {
    page(
      '/genres/aksi/',
      `<div class="page"><div class="col-anime"><div class="col-anime-title"><a href="/anime/kisah/">Kisah</a></div><div class="col-anime-cover"><img src="/p.png"></div></div></div>`,
    );
    page(
      '/?s=kisah&post_type=anime',
      `<ul class="chivsrc"><li><img src="//cdn.example/p.png"><h2><a href="/anime/kisah/">Kisah</a></h2></li></ul>`,
    );
    expect((await fetchGenrePage('aksi')).items[0].posterUrl).toBe(`${SITE}/p.png`);
    expect((await searchAnimeSite('kisah'))[0].posterUrl).toBe('https://cdn.example/p.png');
  });
});

describe('fetchHome', () => {
  it('reads the running and the finished list of the home page', async () => {
    const home = await fetchHome();
    expect(requestedUrls()).toEqual([`${SITE}/`]);
    expect(home.ongoing).toEqual([
      KSATRIA,
      summary({
        id: 'toko-roti-ajaib-sub-indo',
        title: 'Toko Roti Ajaib',
        posterUrl: `${UPLOADS}/poster-merah.png`,
        latestEpisode: 5,
        releaseDay: 'Minggu',
        latestReleaseDate: '20 Apr',
      }),
      summary({
        id: 'langit-biru-sekolah-s2-sub-indo',
        title: 'Langit Biru Sekolah Season 2',
        posterUrl: `${UPLOADS}/poster-hijau.png`,
        latestEpisode: 1,
        releaseDay: 'Kamis',
        latestReleaseDate: '17 Apr',
      }),
    ]);
    expect(
      home.completed.map((anime) => [anime.id, anime.latestEpisode, anime.releaseDay]),
    ).toEqual([
      ['penjaga-menara-angin-sub-indo', 24, null],
      ['langit-biru-sekolah-sub-indo', 12, null],
    ]);
  });

  it.each([
    ['one container only', container(listCard('a', 'A')), [['a'], []]],
    [
      'a second container only with cards',
      container() + container(listCard('b', 'B')),
      [[], ['b']],
    ],
    [
      'cards that all lack links',
      container(listCard(null, 'A')) + container(listCard(null, 'B')),
      [[], []],
    ],
    ['cards that all lack titles', container(listCard('a', ' ')), [[], []]],
  ])('reads a home page with %s', async (_case, body, [ongoing, completed]) => {
    page('/', body);
    const home = await fetchHome();
    expect([home.ongoing.map((a) => a.id), home.completed.map((a) => a.id)]).toEqual([
      ongoing,
      completed,
    ]);
  });

  it.each([
    ['no containers', '<div id="venkonten"><p>Situs sedang dalam perbaikan.</p></div>', LAYOUT],
    [
      'containers without cards',
      container() + container(),
      'Beranda sumber anime tidak bisa dibaca.',
    ],
    ['cards outside the containers', `<ul>${listCard('a', 'A')}</ul>`, LAYOUT],
  ])('fails on a home page with %s', async (_case, body, message) => {
    page('/', body);
    expect(await failureOf(fetchHome())).toEqual([message, undefined]);
  });

  it("passes on the site's own error status", async () => {
    sites.http.override('otakudesu', '/', { fault: '404' });
    expect(await failureOf(fetchHome())).toEqual(['Sumber anime mengembalikan error (404).', 404]);
  });
});

describe('fetchSchedule', () => {
  it('reads every day with a heading, days without titles included', async () => {
    const days = await fetchSchedule();
    expect(requestedUrls()).toEqual([`${SITE}/jadwal-rilis/`]);
    expect(days).toEqual([
      {
        day: 'Senin',
        anime: [{ id: 'pedang-kabut-timur-s2-sub-indo', title: 'Pedang Kabut Timur Season 2' }],
      },
      { day: 'Selasa', anime: [] },
      {
        day: 'Kamis',
        anime: [{ id: 'langit-biru-sekolah-s2-sub-indo', title: 'Langit Biru Sekolah Season 2' }],
      },
      {
        day: 'Sabtu',
        anime: [{ id: 'ksatria-bulan-perak-sub-indo', title: 'Ksatria Bulan Perak' }],
      },
      {
        day: 'Minggu',
        anime: [
          { id: 'toko-roti-ajaib-sub-indo', title: 'Toko Roti Ajaib' },
          { id: 'bajak-laut-samudra-raya-sub-indo', title: 'Bajak Laut Samudra Raya' },
        ],
      },
      { day: 'Random', anime: [{ id: 'robot-sawah-sub-indo', title: 'Robot Sawah' }] },
    ]);
  });

  it.each([
    ['no days', '<div class="kgjdwl321"></div>'],
    [
      'only days without a heading',
      '<div class="kglist321"><h2> </h2><ul><li><a href="/anime/a/">A</a></li></ul></div>',
    ],
  ])('fails on a schedule with %s', async (_case, body) => {
    page('/jadwal-rilis/', body);
    expect(await failureOf(fetchSchedule())).toEqual([
      'Jadwal rilis tidak bisa dibaca.',
      undefined,
    ]);
  });
});

describe('fetchGenres', () => {
  it('reads every genre link with a slug and a name', async () => {
    expect(await fetchGenres()).toEqual([
      { id: 'action', title: 'Action' },
      { id: 'adventure', title: 'Adventure' },
      { id: 'comedy', title: 'Comedy' },
      { id: 'fantasy', title: 'Fantasy' },
      { id: 'isekai', title: 'Isekai' },
      { id: 'slice-of-life', title: 'Slice of Life' },
    ]);
    expect(requestedUrls()).toEqual([`${SITE}/genre-list/`]);
  });

  it('fails on a list without a usable genre link', async () => {
    page(
      '/genre-list/',
      '<ul class="genres"><li><a href="/genres/x/"> </a><a>Action</a></li></ul>',
    );
    expect(await failureOf(fetchGenres())).toEqual(['Daftar genre tidak bisa dibaca.', undefined]);
  });
});

describe('fetchGenrePage', () => {
  it("reads a genre page's cards and page bar", async () => {
    const list = await fetchGenrePage('action', 1);
    expect(list.items).toEqual([
      summary({
        id: 'ksatria-bulan-perak-sub-indo',
        title: 'Ksatria Bulan Perak',
        posterUrl: `${UPLOADS}/poster-biru.png`,
      }),
      summary({
        id: 'penjaga-menara-angin-sub-indo',
        title: 'Penjaga Menara Angin',
        posterUrl: `${UPLOADS}/poster-merah.png`,
        latestEpisode: 24,
      }),
      summary({
        id: 'pedang-kabut-timur-sub-indo',
        title: 'Pedang Kabut Timur',
        latestEpisode: 13,
      }),
    ]);
    expect(list.pagination).toMatchObject({ currentPage: 1, nextPage: 2, totalPages: 9 });
  });

  it('reads a genre page without a page bar', async () => {
    const list = await fetchGenrePage('isekai');
    expect(list).toEqual({
      items: [
        summary({
          id: 'toko-roti-ajaib-sub-indo',
          title: 'Toko Roti Ajaib',
          posterUrl: `${UPLOADS}/poster-merah.png`,
        }),
      ],
      pagination: null,
    });
  });

  it.each([
    ['action', undefined, '/genres/action/'],
    ['action', 0, '/genres/action/'],
    ['action', 1, '/genres/action/'],
    ['action', 2, '/genres/action/page/2/'],
    ['slice of/life', 3, '/genres/slice%20of%2Flife/page/3/'],
    ["sci-fi_(!~*'.)", 1, "/genres/sci-fi_(!~*'.)/"],
  ])('asks for genre %j, page %j at %s', async (genre, pageNumber, path) => {
    await fetchGenrePage(genre, pageNumber).catch(() => undefined);
    expect(requestedUrls()).toEqual([`${SITE}${path}`]);
  });

  it('gives an empty list for a page without cards', async () => {
    page(
      '/genres/kosong/page/4/',
      '<div class="venutama"><div class="page"><p>Tidak ada anime.</p></div></div>',
    );
    expect(await fetchGenrePage('kosong', 4)).toEqual({ items: [], pagination: null });
  });
});

describe('fetchAnimeList', () => {
  it('reads the running list with release days, dropping incomplete cards', async () => {
    const list = await fetchAnimeList('ongoing');
    expect(requestedUrls()).toEqual([`${SITE}/ongoing-anime/`]);
    expect(list.pagination).toBeNull();
    expect(list.items).toEqual([
      summary({
        id: 'bajak-laut-samudra-raya-sub-indo',
        title: 'Bajak Laut Samudra Raya',
        posterUrl: `${UPLOADS}/poster-biru.png`,
        latestEpisode: 1200,
        releaseDay: 'Minggu',
        latestReleaseDate: '20 Apr',
      }),
      KSATRIA,
      summary({
        id: 'toko-roti-ajaib-sub-indo',
        title: 'Toko Roti Ajaib',
        posterUrl: `${UPLOADS}/poster-merah.png`,
        latestEpisode: 5,
        releaseDay: 'Minggu',
        latestReleaseDate: '20 Apr',
      }),
      summary({
        id: 'langit-biru-sekolah-s2-sub-indo',
        title: 'Langit Biru Sekolah Season 2',
        releaseDay: 'Kamis',
      }),
    ]);
  });

  it.each([
    [
      'complete',
      1,
      '/complete-anime/',
      [
        'penjaga-menara-angin-sub-indo',
        'langit-biru-sekolah-sub-indo',
        'pedang-kabut-timur-sub-indo',
      ],
    ],
    [
      'complete',
      2,
      '/complete-anime/page/2/',
      ['kucing-penjaga-kuil-sub-indo', 'detektif-kereta-malam-sub-indo'],
    ],
    ['complete', 15, '/complete-anime/page/15/', ['robot-sawah-sub-indo']],
  ] as const)('reads the %s list, page %d at %s', async (kind, pageNumber, path, ids) => {
    const list = await fetchAnimeList(kind, pageNumber);
    expect(requestedUrls()).toEqual([`${SITE}${path}`]);
    expect(list.items.map((anime) => anime.id)).toEqual(ids);
    expect(list.items.every((anime) => anime.releaseDay === null)).toBe(true);
    expect(list.pagination?.currentPage).toBe(pageNumber);
  });

  it.each([
    [undefined, '/ongoing-anime/'],
    [0, '/ongoing-anime/'],
    [1, '/ongoing-anime/'],
    [3, '/ongoing-anime/page/3/'],
  ])('asks for page %j at %s', async (pageNumber, path) => {
    await fetchAnimeList('ongoing', pageNumber).catch(() => undefined);
    expect(requestedUrls()).toEqual([`${SITE}${path}`]);
  });

  it('reads the first container of a page only', async () => {
    page('/complete-anime/page/3/', container(listCard('a', 'A')) + container(listCard('b', 'B')));
    const list = await fetchAnimeList('complete', 3);
    expect(list.items.map((anime) => anime.id)).toEqual(['a']);
  });

  it('gives an empty page without an error', async () => {
    page('/ongoing-anime/page/9/', '<div class="venz"><ul></ul></div>');
    expect(await fetchAnimeList('ongoing', 9)).toEqual({ items: [], pagination: null });
  });
});

describe('searchAnimeSite', () => {
  it("reads the site's search results with their remarks removed", async () => {
    const results = await searchAnimeSite('langit biru');
    expect(requestedUrls()).toEqual([`${SITE}/?s=langit%20biru&post_type=anime`]);
    expect(results).toEqual([
      summary({
        id: 'langit-biru-sekolah-s2-sub-indo',
        title: 'Langit Biru Sekolah Season 2',
        posterUrl: `${UPLOADS}/poster-hijau.png`,
      }),
      summary({
        id: 'langit-biru-sekolah-sub-indo',
        title: 'Langit Biru Sekolah',
        posterUrl: `${UPLOADS}/poster-hijau.png`,
      }),
      summary({
        id: 'langit-biru-sekolah-ova-sub-indo',
        title: 'Langit Biru Sekolah OVA Sub Indo',
      }),
    ]);
  });

  it('reads the results of a one-word query', async () => {
    const titles = (await searchAnimeSite('ksatria')).map((anime) => anime.title);
    expect(titles).toEqual(['Ksatria Bulan Perak', 'Ksatria Bulan Perak Movie: Gerhana']);
  });

  it('gives an empty list when nothing matches', async () => {
    expect(await searchAnimeSite('xyzzy')).toEqual([]);
  });

  it('encodes the query as a URI component', async () => {
    await searchAnimeSite('Kisah: Awal & Akhir/2 ñ').catch(() => undefined);
    expect(requestedUrls()).toEqual([
      `${SITE}/?s=Kisah%3A%20Awal%20%26%20Akhir%2F2%20%C3%B1&post_type=anime`,
    ]);
  });

  it('fails with the empty-page message on a blank answer', async () => {
    expect(await failureOf(searchAnimeSite('fault-blank'))).toEqual([
      'Sumber anime mengembalikan halaman kosong.',
      undefined,
    ]);
  });

  it('passes a cancellation on unchanged', async () => {
    const controller = new AbortController();
    const reason = new Error('ditinggalkan');
    controller.abort(reason);
    await expect(searchAnimeSite('ksatria', controller.signal)).rejects.toBe(reason);
  });
});
