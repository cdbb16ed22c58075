import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { FIXTURE_ROOT, type FixtureSite } from '../e2e/fixtures/routes.mjs';
import { ApiError } from './apiError.ts';
import type { SiteKey } from './sites.ts';
import {
  fetchChapterPages,
  fetchMangaDetail,
  fetchMangaList,
  searchMangaListing,
} from './komiku/index.ts';
import {
  fetchMovieDetail,
  fetchMovieList,
  fetchMovieStreams,
  searchMovieSite,
} from './oploverz/index.ts';
import {
  fetchAnimeDetail,
  fetchAnimeList,
  fetchEpisode,
  fetchGenrePage,
  fetchGenres,
  fetchHome,
  fetchSchedule,
  searchAnimeSite,
} from './otakudesu/index.ts';
import { FIXTURE_ORIGINS } from './testing/fixtureHttp.ts';
import { apiFailure, fixturePage, serveFixtureSites } from './testing/support.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();

const checkPage = (name: string) =>
  readFileSync(join(FIXTURE_ROOT, 'checks', `${name}.html`), 'utf8');

const LAYOUT = {
  otakudesu:
    'Tampilan situs anime berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.',
  oploverz:
    'Tampilan situs anime kedua berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.',
  komiku:
    'Tampilan situs komik berubah, Sorvani belum bisa membacanya. Coba lagi nanti atau perbarui Sorvani.',
};
const BLOCKED = {
  otakudesu: 'Situs anime meminta verifikasi browser.',
  oploverz: 'Situs anime kedua meminta verifikasi browser.',
  komiku: 'Situs komik meminta verifikasi browser.',
};

/** Whether an operation's result holds at least one record. */
function yieldsRecords(result: unknown): boolean {
  if (Array.isArray(result)) return result.length > 0;
  if (typeof result !== 'object' || result === null) return false;
  if ('items' in result && Array.isArray(result.items)) return result.items.length > 0;
  if ('ongoing' in result && Array.isArray(result.ongoing)) return result.ongoing.length > 0;
  return true;
}

interface Operation {
  name: string;
  site: FixtureSite;
  path: string;
  run: () => Promise<unknown>;
  /** A page of the kind with its marks and no records. */
  empty: string;
  /** What that page gives: an empty result, or the operation's own message for it. */
  emptyGives: 'nothing' | string;
  /** The real page with its record container renamed, as a site's redesign does. */
  changed: [RegExp, string];
}

const MOVIE = 'ksatria-bulan-perak-movie-gerhana';
const MOVIE_PLAYER = `/${MOVIE}-subtitle-indonesia/`;

const OPERATIONS: Operation[] = [
  {
    name: 'fetchHome',
    site: 'otakudesu',
    path: '/',
    run: () => fetchHome(),
    empty: '<div class="venz"><ul></ul></div><div class="venz"><ul></ul></div>',
    emptyGives: 'Beranda sumber anime tidak bisa dibaca.',
    changed: [/class="venz"/g, 'class="venz-list"'],
  },
  {
    name: 'fetchSchedule',
    site: 'otakudesu',
    path: '/jadwal-rilis/',
    run: () => fetchSchedule(),
    empty: '<div class="kgjdwl321"></div>',
    emptyGives: 'Jadwal rilis tidak bisa dibaca.',
    changed: [/kgjdwl321|kglist321/g, 'jadwal-hari'],
  },
  {
    name: 'fetchGenres',
    site: 'otakudesu',
    path: '/genre-list/',
    run: () => fetchGenres(),
    empty: '<ul class="genres"></ul>',
    emptyGives: 'Daftar genre tidak bisa dibaca.',
    changed: [/class="genres"/g, 'class="genre-grid"'],
  },
  {
    name: 'fetchGenrePage',
    site: 'otakudesu',
    path: '/genres/action/',
    run: () => fetchGenrePage('action'),
    empty: '<div class="venutama"><div class="page"></div></div>',
    emptyGives: 'nothing',
    changed: [/venutama|col-anime|pagenavix/g, 'kotak'],
  },
  {
    name: 'fetchAnimeList',
    site: 'otakudesu',
    path: '/ongoing-anime/',
    run: () => fetchAnimeList('ongoing'),
    empty: '<div class="venz"><ul></ul></div>',
    emptyGives: 'nothing',
    changed: [/class="venz"/g, 'class="venz-list"'],
  },
  {
    name: 'searchAnimeSite',
    site: 'otakudesu',
    path: '/?s=ksatria&post_type=anime',
    run: () => searchAnimeSite('ksatria'),
    empty: fixturePage('otakudesu', '/?s=xyzzy&post_type=anime'),
    emptyGives: 'nothing',
    changed: [/chivsrc/g, 'hasil-cari'],
  },
  {
    name: 'fetchAnimeDetail',
    site: 'otakudesu',
    path: '/anime/ksatria-bulan-perak-sub-indo/',
    run: () => fetchAnimeDetail('ksatria-bulan-perak-sub-indo'),
    empty: fixturePage('otakudesu', '/anime/judul-hilang-sub-indo/'),
    emptyGives: 'Anime tidak ditemukan.',
    changed: [/<h1[\s\S]*?<\/h1>|infozingle|fotoanime/g, ''],
  },
  {
    name: 'fetchEpisode',
    site: 'otakudesu',
    path: '/episode/ksatria-bulan-perak-episode-12-sub-indo/',
    run: () => fetchEpisode('ksatria-bulan-perak-episode-12-sub-indo'),
    empty: '<div class="venutama"><h1 class="posttl"></h1></div>',
    emptyGives: 'Episode tidak ditemukan.',
    changed: [/venutama|player-area|posttl/g, 'isi'],
  },
  {
    name: 'searchMovieSite',
    site: 'oploverz',
    path: '/?s=Ksatria%20Bulan%20Perak',
    run: () => searchMovieSite('Ksatria Bulan Perak'),
    empty: '<div class="listupd"></div>',
    emptyGives: 'nothing',
    changed: [/listupd|class="bs"/g, 'kartu'],
  },
  {
    name: 'fetchMovieList',
    site: 'oploverz',
    path: '/anime/?type=Movie&order=update',
    run: () => fetchMovieList(1),
    empty: '<div class="listupd"></div>',
    emptyGives: 'nothing',
    changed: [/listupd|class="bs"/g, 'kartu'],
  },
  {
    name: 'fetchMovieDetail',
    site: 'oploverz',
    path: `/anime/${MOVIE}/`,
    run: () => fetchMovieDetail(MOVIE),
    empty: '<div class="bigcontent"><div class="infox"></div></div>',
    emptyGives: 'Movie tidak ditemukan.',
    changed: [/bigcontent|infox|entry-title/g, 'judul'],
  },
  {
    name: 'fetchMovieStreams',
    site: 'oploverz',
    path: MOVIE_PLAYER,
    run: () => fetchMovieStreams(`${FIXTURE_ORIGINS.oploverz}${MOVIE_PLAYER}`),
    empty: '<div class="megavid"><div id="embed_holder"></div></div>',
    emptyGives: 'Pemutar movie ini tidak tersedia.',
    changed: [/embed_holder|megavid|class="mirror"/g, 'pemutar'],
  },
  {
    name: 'fetchMangaList',
    site: 'komikuApi',
    path: '/manga/',
    run: () => fetchMangaList('latest'),
    empty: '<div hx-get="/manga/page/2/"></div>',
    emptyGives: 'nothing',
    changed: [/class="bge"|hx-get/g, 'data-kartu'],
  },
  {
    name: 'fetchMangaDetail',
    site: 'komiku',
    path: '/manga/pedang-senja/',
    run: () => fetchMangaDetail('pedang-senja'),
    empty: '<div id="Judul"><h1></h1></div><table class="inftable"></table>',
    emptyGives: 'Komik tidak ditemukan.',
    changed: [/Judul|inftable|Daftar_Chapter|class="ims"/g, 'blok'],
  },
  {
    name: 'fetchChapterPages',
    site: 'komiku',
    path: '/pedang-senja-chapter-03/',
    run: () => fetchChapterPages('pedang-senja-chapter-03'),
    empty: '<div id="Baca_Komik"></div>',
    emptyGives: 'Halaman chapter tidak ditemukan.',
    changed: [/Baca_Komik/g, 'halaman-baca'],
  },
];

const siteOf = (site: FixtureSite): SiteKey =>
  site === 'komikuApi' ? 'komiku' : (site as SiteKey);

function serve(
  operation: Operation,
  reply: { status?: number; body: string; headers?: Record<string, string> },
) {
  sites.http.override(operation.site, operation.path, {
    contentType: 'text/html; charset=UTF-8',
    ...reply,
  });
}

/** The challenge pages, one per mark of the table, each with a status a check answers with. */
const CHALLENGES: [string, number, Record<string, string>][] = [
  ['challenge-form', 403, {}],
  ['cf-marker', 403, {}],
  ['waiting-title', 503, {}],
  ['retry-after', 429, { 'Retry-After': '30' }],
];

describe.each(OPERATIONS)('$name', (operation) => {
  const site = siteOf(operation.site);

  it('reads the real page into records', async () => {
    expect(yieldsRecords(await operation.run())).toBe(true);
  });

  it('reads a page of its kind without records as empty, not as changed', async () => {
    serve(operation, { body: operation.empty });
    if (operation.emptyGives === 'nothing') {
      expect(yieldsRecords(await operation.run())).toBe(false);
    } else {
      const error = await apiFailure(operation.run());
      expect([error.message, error.site]).toEqual([operation.emptyGives, undefined]);
    }
  });

  it.each([
    ['the real page with its record container renamed', () => fixtureChanged(operation)],
    ['a parked domain', () => checkPage('parked-domain')],
  ])('fails as changed on %s', async (_case, body) => {
    serve(operation, { body: body() });
    const error = await apiFailure(operation.run());
    expect([error.message, error.status, error.site?.kind, error.site?.site]).toEqual([
      LAYOUT[site],
      undefined,
      'layout',
      site,
    ]);
  });

  it.each(CHALLENGES)('fails as blocked on %s (%i)', async (page, status, headers) => {
    serve(operation, { status, body: checkPage(page), headers });
    const error = await apiFailure(operation.run());
    expect([error.message, error.status, error.site?.kind]).toEqual([
      BLOCKED[site],
      status,
      'blocked',
    ]);
  });
});

function fixtureChanged(operation: Operation): string {
  const [pattern, replacement] = operation.changed;
  const page = fixturePage(operation.site, operation.path);
  const changed = page.replace(pattern, replacement);
  expect(changed).not.toBe(page);
  return changed;
}

describe('answers that are no browser check', () => {
  it.each([
    ['an ordinary error page', 503, 'server-error', {}],
    ['a check page with a status no check answers with', 500, 'waiting-title', {}],
    ['a check page under 404', 404, 'challenge-form', {}],
  ])('keep the status error on %s', async (_case, status, page, headers) => {
    serve(OPERATIONS[0], { status, body: checkPage(page), headers });
    const error = await apiFailure(fetchHome());
    expect([error.message, error.status, error.site]).toEqual([
      `Sumber anime mengembalikan error (${status}).`,
      status,
      undefined,
    ]);
  });

  it('names the page that was asked for in a blocked failure', async () => {
    serve(OPERATIONS[0], { status: 403, body: checkPage('cf-marker') });
    const error = await apiFailure(fetchHome());
    expect(error.site).toEqual({
      kind: 'blocked',
      site: 'otakudesu',
      url: `${FIXTURE_ORIGINS.otakudesu}/`,
    });
  });
});

describe('searchMangaListing', () => {
  const withPostType = '/?post_type=manga&s=pedang';
  const plain = '/?s=pedang';
  const requested = () => sites.http.requests.map(({ url }) => new URL(url).search);

  it('keeps to the first address when it answers the search page', async () => {
    const answer = await searchMangaListing('pedang');
    expect([answer.form, answer.items.length > 0, requested()]).toEqual([
      'withPostType',
      true,
      ['?post_type=manga&s=pedang'],
    ]);
  });

  it.each([
    ['a search page without hits', '<div class="daftar"></div>', []],
    ['an empty page', '', ['?post_type=manga&s=pedang']],
  ])('does not retry after %s', async (_case, body) => {
    sites.http.override('komikuApi', withPostType, { contentType: 'text/html', body });
    const answer = searchMangaListing('pedang');
    if (body === '') await expect(answer).rejects.toBeInstanceOf(ApiError);
    else expect((await answer).items).toEqual([]);
    expect(requested()).toEqual(['?post_type=manga&s=pedang']);
  });

  it('tries the address without the post type once when the first answers another page', async () => {
    sites.http.override('komikuApi', withPostType, {
      contentType: 'text/html',
      body: checkPage('parked-domain'),
    });
    sites.http.override('komikuApi', plain, {
      contentType: 'text/html',
      body: fixturePage('komikuApi', withPostType),
    });
    const answer = await searchMangaListing('pedang');
    expect([answer.form, answer.items.map(({ id }) => id), requested()]).toEqual([
      'plain',
      ['pedang-senja', 'pedang-bulan'],
      ['?post_type=manga&s=pedang', '?s=pedang'],
    ]);
  });

  it('fails as changed when neither address answers the search page', async () => {
    for (const path of [withPostType, plain]) {
      sites.http.override('komikuApi', path, {
        contentType: 'text/html',
        body: checkPage('parked-domain'),
      });
    }
    const error = await apiFailure(searchMangaListing('pedang'));
    expect([error.message, error.site?.kind]).toEqual([LAYOUT.komiku, 'layout']);
    expect(requested()).toHaveLength(2);
  });
});
