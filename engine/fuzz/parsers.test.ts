import fc from 'fast-check';
import type { FixtureSite } from '../../e2e/fixtures/routes.mjs';
import { ApiError } from '../apiError.ts';
import {
  fetchChapterPages,
  fetchMangaDetail,
  fetchMangaList,
  searchManga,
} from '../komiku/index.ts';
import {
  fetchMovieDetail,
  fetchMovieList,
  fetchMovieStreams,
  findEpisodeOnMovieSite,
  searchMovieSite,
} from '../oploverz/index.ts';
import {
  fetchAnimeDetail,
  fetchAnimeList,
  fetchEpisode,
  fetchGenrePage,
  fetchGenres,
  fetchHome,
  fetchSchedule,
  resolveStream,
  searchAnimeSite,
} from '../otakudesu/index.ts';
import { playableSource } from '../shared/players.ts';
import { FIXTURE_ORIGINS } from '../testing/fixtureHttp.ts';
import { fixturePage, serveFixtureSites } from '../testing/support.ts';
import { mutatePage, mutations } from './pageMutations.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

/** Cases per operation: a few in every test run, many more under `make fuzz-engine`. */
const RUNS = Number(process.env.FUZZ_RUNS) || 10;
const SEED = process.env.FUZZ_SEED ? Number(process.env.FUZZ_SEED) : undefined;

const sites = serveFixtureSites();

/** Fields that hold addresses the interface loads or plays: absolute http or https, or null. */
const ADDRESS_FIELDS = new Set(['url', 'posterUrl', 'embedUrl', 'defaultStreamUrl', 'episodeUrl']);
const ADDRESS_LISTS = new Set(['images', 'streams']);

function isAddress(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  try {
    return ['http:', 'https:'].includes(new URL(value).protocol);
  } catch {
    return false;
  }
}

/** What makes a record ill-formed, or null: undefined fields, numbers that are no numbers, relative addresses, empty ids. */
function flawOf(value: unknown, path = 'result'): string | null {
  if (value === undefined) return `${path} is undefined`;
  if (typeof value === 'number') return Number.isFinite(value) ? null : `${path} is ${value}`;
  if (Array.isArray(value)) {
    for (const [index, item] of value.entries()) {
      const flaw = flawOf(item, `${path}[${index}]`);
      if (flaw) return flaw;
    }
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  for (const [key, field] of Object.entries(value)) {
    const at = `${path}.${key}`;
    if (ADDRESS_FIELDS.has(key) && field !== null && !isAddress(field))
      return `${at} is ${String(field)}`;
    if (ADDRESS_LISTS.has(key) && !(Array.isArray(field) && field.every(isAddress))) {
      return `${at} holds a non-address`;
    }
    if (key === 'id' && (typeof field !== 'string' || field === '')) return `${at} is empty`;
    const flaw = flawOf(field, at);
    if (flaw) return flaw;
  }
  return null;
}

const FILEDON = FIXTURE_ORIGINS.filedon;
const EPISODE = 'ksatria-bulan-perak-episode-12-sub-indo';

/** Each operation with the fixture page it reads, by site and path. */
const OPERATIONS: [string, FixtureSite, string, () => Promise<unknown>][] = [
  ['fetchHome', 'otakudesu', '/', () => fetchHome()],
  ['fetchSchedule', 'otakudesu', '/jadwal-rilis/', () => fetchSchedule()],
  ['fetchGenres', 'otakudesu', '/genre-list/', () => fetchGenres()],
  ['fetchGenrePage', 'otakudesu', '/genres/action/', () => fetchGenrePage('action')],
  ['fetchAnimeList', 'otakudesu', '/ongoing-anime/', () => fetchAnimeList('ongoing')],
  ['fetchAnimeList', 'otakudesu', '/complete-anime/', () => fetchAnimeList('complete')],
  ['searchAnimeSite', 'otakudesu', '/?s=ksatria&post_type=anime', () => searchAnimeSite('ksatria')],
  [
    'fetchAnimeDetail',
    'otakudesu',
    '/anime/ksatria-bulan-perak-sub-indo/',
    () => fetchAnimeDetail('ksatria-bulan-perak-sub-indo'),
  ],
  [
    'fetchEpisode and resolveStream',
    'otakudesu',
    `/episode/${EPISODE}/`,
    async () => {
      const episode = await fetchEpisode(EPISODE);
      const sources = await Promise.all(
        episode.servers
          .slice(0, 3)
          .map((server) => resolveStream(server).catch((error) => apiErrorOnly(error).message)),
      );
      return { episode, sources };
    },
  ],
  [
    'searchMovieSite',
    'oploverz',
    '/?s=Ksatria%20Bulan%20Perak',
    () => searchMovieSite('Ksatria Bulan Perak'),
  ],
  ['fetchMovieList', 'oploverz', '/anime/?type=Movie&order=update', () => fetchMovieList(1)],
  [
    'fetchMovieDetail',
    'oploverz',
    '/anime/ksatria-bulan-perak-movie-gerhana/',
    () => fetchMovieDetail('ksatria-bulan-perak-movie-gerhana'),
  ],
  [
    'fetchMovieStreams',
    'oploverz',
    '/ksatria-bulan-perak-movie-gerhana-subtitle-indonesia/',
    () =>
      fetchMovieStreams(
        `${FIXTURE_ORIGINS.oploverz}/ksatria-bulan-perak-movie-gerhana-subtitle-indonesia/`,
      ),
  ],
  [
    'findEpisodeOnMovieSite (series page)',
    'oploverz',
    '/anime/ksatria-bulan-perak/',
    () => findEpisodeOnMovieSite('Ksatria Bulan Perak', 12),
  ],
  [
    'findEpisodeOnMovieSite (episode page)',
    'oploverz',
    '/ksatria-bulan-perak-episode-12-subtitle-indonesia/',
    () => findEpisodeOnMovieSite('Ksatria Bulan Perak', 12),
  ],
  ['fetchMangaList', 'komikuApi', '/manga/', () => fetchMangaList('latest')],
  ['searchManga', 'komikuApi', '/?post_type=manga&s=pedang', () => searchManga('pedang')],
  ['fetchMangaDetail', 'komiku', '/manga/pedang-senja/', () => fetchMangaDetail('pedang-senja')],
  [
    'fetchChapterPages',
    'komiku',
    '/pedang-senja-chapter-03/',
    () => fetchChapterPages('pedang-senja-chapter-03'),
  ],
  [
    'playableSource',
    'filedon',
    '/embed/kbp12-720',
    () => playableSource(`${FILEDON}/embed/kbp12-720`),
  ],
];

/** An `ApiError` is an answer; anything else thrown is a fault. */
function apiErrorOnly(error: unknown): ApiError {
  if (error instanceof ApiError) return error;
  throw error;
}

/** Mostly the page as sites send it; now and then the statuses a browser check answers with. */
const answerStatus = fc.constantFrom(200, 200, 200, 403, 429, 503);

describe('site parsers on mutated pages', () => {
  it.each(OPERATIONS)(
    '%s answers a well-formed record or an ApiError (%s %s)',
    async (_name, site, path, operation) => {
      const page = fixturePage(site, path);
      await fc.assert(
        fc.asyncProperty(mutations, answerStatus, async (changes, status) => {
          sites.http.override(site, path, {
            status,
            body: mutatePage(page, changes),
            contentType: 'text/html; charset=UTF-8',
          });
          const result = await operation().catch(apiErrorOnly);
          if (!(result instanceof ApiError)) expect(flawOf(result)).toBeNull();
        }),
        { numRuns: RUNS, seed: SEED },
      );
    },
    Math.max(60_000, RUNS * 2_000),
  );
});
