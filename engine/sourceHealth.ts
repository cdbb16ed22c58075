/**
 * A check of every source: one representative read of each operation the application uses, site
 * by site, each timed and given a state. The reads of one site run one after another (a later
 * read takes its page from an earlier one), the three sites side by side, so no site has more than
 * one request in flight, and one check makes at most `MAX_CHECK_REQUESTS` requests.
 */
import { ApiError, siteFailureOf } from './apiError.ts';
import {
  fetchChapterPages,
  fetchMangaDetail,
  fetchMangaList,
  searchMangaListing,
  type MangaSearchForm,
} from './komiku/index.ts';
import { fetchMovieDetail, fetchMovieList, movieSlugOf } from './oploverz/index.ts';
import {
  chooseServer,
  fetchAnimeDetail,
  fetchEpisode,
  fetchHome,
  resolvePlayer,
} from './otakudesu/index.ts';
import { SITE_KEYS, type SiteKey } from './sites.ts';

export type ReadState = 'ok' | 'empty' | 'layout' | 'blocked' | 'unreachable' | 'slow';

export const READ_STATE_LABELS: Readonly<Record<ReadState, string>> = Object.freeze({
  ok: 'Baik',
  empty: 'Kosong',
  layout: 'Berubah',
  blocked: 'Diblokir',
  unreachable: 'Tidak terjangkau',
  slow: 'Lambat',
});

/** A read that takes longer than this is slow, whatever it found. */
export const SLOW_READ_MS = 5000;

/**
 * Requests of one check at most: the primary site 5 (front page, one series, one episode page and
 * the nonce it asks for, that episode's player), the movie site 2 (list, one movie), the manga
 * site 5 (list, one title, one chapter, a search and its second address when needed).
 */
export const MAX_CHECK_REQUESTS = 12;

export interface ReadResult {
  site: SiteKey;
  /** What was read, as the user knows it. */
  label: string;
  state: ReadState;
  /** How long the read took; null when it could not run because an earlier read failed. */
  ms: number | null;
  /** A remark on the read, such as the address form that answered. */
  note: string | null;
}

export interface SourceCheck {
  /** When the check ended. */
  at: number;
  reads: ReadResult[];
}

const SEARCH_FORM_NOTES: Record<MangaSearchForm, string> = {
  withPostType: 'alamat dengan post_type',
  plain: 'alamat tanpa post_type',
};

/** The state a failed read gets. */
export function failureState(error: unknown): ReadState {
  const site = siteFailureOf(error);
  if (site) return site.kind;
  if (error instanceof ApiError && error.stage === 'page') return 'empty';
  return 'unreachable';
}

function stateOf(found: boolean, ms: number): ReadState {
  if (ms > SLOW_READ_MS) return 'slow';
  return found ? 'ok' : 'empty';
}

/**
 * One site's reads, in order. Once a read fails or finds nothing, the reads after it cannot run
 * (each takes its page from the one before) and take its state.
 */
class SiteReads {
  readonly results: ReadResult[] = [];
  private stopped: ReadState | null = null;

  constructor(
    private readonly site: SiteKey,
    private readonly signal: AbortSignal | undefined,
    private readonly now: () => number,
  ) {}

  /** Runs one read; null when it did not run, failed or found nothing. */
  async read<T>(
    label: string,
    run: () => Promise<T>,
    found: (result: T) => boolean,
    note: (result: T) => string | null = () => null,
  ): Promise<T | null> {
    const { site } = this;
    if (this.stopped) {
      this.results.push({ site, label, state: this.stopped, ms: null, note: null });
      return null;
    }
    const start = this.now();
    try {
      const result = await run();
      const ms = this.now() - start;
      const holds = found(result);
      this.results.push({ site, label, state: stateOf(holds, ms), ms, note: note(result) });
      if (holds) return result;
      this.stopped = 'empty';
    } catch (error) {
      if (this.signal?.aborted) throw error;
      this.stopped = failureState(error);
      this.results.push({ site, label, state: this.stopped, ms: this.now() - start, note: null });
    }
    return null;
  }
}

/** The primary site: front page, one series, one of its episodes and that episode's player. */
async function checkPrimarySite(reads: SiteReads, signal?: AbortSignal): Promise<void> {
  const home = await reads.read(
    'Daftar beranda',
    () => fetchHome(signal),
    (feed) => feed.ongoing.length + feed.completed.length > 0,
  );
  const seriesId = (home?.ongoing[0] ?? home?.completed[0])?.id ?? '';
  const detail = await reads.read(
    'Detail anime',
    () => fetchAnimeDetail(seriesId, signal),
    (series) => series.episodes.length > 0,
  );
  const episode = await reads.read(
    'Halaman episode',
    () => fetchEpisode(detail?.episodes[0]?.id ?? '', signal),
    (page) => chooseServer(page.servers) !== null,
  );
  const server = episode && chooseServer(episode.servers);
  await reads.read(
    'Resolusi stream',
    () => (server ? resolvePlayer(server, signal) : Promise.resolve('')),
    (player) => player !== '',
  );
}

/** The movie site: its movie list and one movie. */
async function checkMovieSite(reads: SiteReads, signal?: AbortSignal): Promise<void> {
  const slugsOf = (items: { id: string }[]) => items.flatMap(({ id }) => movieSlugOf(id) ?? []);
  const list = await reads.read(
    'Daftar movie',
    () => fetchMovieList(1, signal),
    (page) => slugsOf(page.items).length > 0,
  );
  await reads.read(
    'Detail movie',
    () => fetchMovieDetail(slugsOf(list?.items ?? [])[0] ?? '', signal),
    () => true,
  );
}

/** The manga site: its list, one title, one chapter, and a search under that title's name. */
async function checkMangaSite(reads: SiteReads, signal?: AbortSignal): Promise<void> {
  const list = await reads.read(
    'Daftar komik',
    () => fetchMangaList('latest', 1, signal),
    (page) => page.items.length > 0,
  );
  const title = await reads.read(
    'Detail komik',
    () => fetchMangaDetail(list?.items[0]?.id ?? '', signal),
    (detail) => detail.chapters.length > 0,
  );
  await reads.read(
    'Halaman chapter',
    () => fetchChapterPages(title?.chapters[0]?.id ?? '', signal),
    (chapter) => chapter.images.length > 0,
  );
  await reads.read(
    'Pencarian judul',
    () => searchMangaListing(title?.title ?? '', signal),
    (answer) => answer.items.length > 0,
    (answer) => SEARCH_FORM_NOTES[answer.form],
  );
}

const SITE_CHECKS: Record<SiteKey, (reads: SiteReads, signal?: AbortSignal) => Promise<void>> = {
  otakudesu: checkPrimarySite,
  oploverz: checkMovieSite,
  komiku: checkMangaSite,
};

/** Checks every site once; the reads come in the order of the sites and of their reads. */
export async function checkSources(
  signal?: AbortSignal,
  now: () => number = () => performance.now(),
): Promise<SourceCheck> {
  const bySite = await Promise.all(
    SITE_KEYS.map(async (site) => {
      const reads = new SiteReads(site, signal, now);
      await SITE_CHECKS[site](reads, signal);
      return reads.results;
    }),
  );
  return { at: Date.now(), reads: bySite.flat() };
}
