import { hostFetch } from '../../bridge/http.ts';
import { fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';
import { fetchMovieStreams, readPlayerOptions } from './players.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const SITE = 'https://vip.oploverz.ltd';
const FILEDON = 'https://filedon.co';
const MOVIE_PLAYERS = `${SITE}/ksatria-bulan-perak-movie-gerhana-subtitle-indonesia/`;

let http: FixtureHttp;

beforeEach(() => {
  http = fixtureHttp();
  vi.mocked(hostFetch).mockImplementation(http);
});

const page = (body: string) => new DOMParser().parseFromString(body, 'text/html');
const option = (markup: string) => `<option value="${btoa(markup)}">x</option>`;

describe('readPlayerOptions', () => {
  it('lists the embedded player first and a mirror repeating it once, at its place', () => {
    const document = page(`
      <select class="mirror">
        ${option('<iframe src="https://b.example/2"></iframe>')}
        ${option('<iframe width="1" src="https://a.example/1"></iframe>')}
      </select>
      <div id="embed_holder"><iframe src="https://a.example/1"></iframe></div>`);
    expect(readPlayerOptions(document)).toEqual(['https://a.example/1', 'https://b.example/2']);
  });

  it.each([
    ['an empty value', '<option value="">Pilih</option>', []],
    ['a value that is no base64', '<option value="%%">x</option>', []],
    ['markup without a frame', option('<p>Perbaikan</p>'), []],
    ['a frame with a relative address', option('<iframe src="/p/1"></iframe>'), [`${SITE}/p/1`]],
    [
      'a frame in capitals',
      option('<IFRAME SRC="//c.example/v"></IFRAME>'),
      ['https://c.example/v'],
    ],
    ['a frame with a script address', option('<iframe src="javascript:x()"></iframe>'), []],
  ])('reads a mirror option with %s', (_name, markup, players) => {
    expect(readPlayerOptions(page(`<select class="mirror">${markup}</select>`))).toEqual(players);
  });
});

describe('fetchMovieStreams', () => {
  it('resolves every player at once and keeps the page order', async () => {
    expect(await fetchMovieStreams(MOVIE_PLAYERS)).toEqual([
      {
        embedUrl: `${FILEDON}/embed/kbp12-720`,
        source: { kind: 'video', url: `${FILEDON}/storage/videos/kbp12-720.mp4` },
      },
      {
        embedUrl: `${FILEDON}/embed/kbp12-360`,
        source: { kind: 'embed', url: `${FILEDON}/embed/kbp12-360` },
      },
      {
        embedUrl: `${FILEDON}/embed/fault-500`,
        source: { kind: 'embed', url: `${FILEDON}/embed/fault-500` },
      },
      {
        embedUrl: 'https://www.blogger.com/video.g?token=AD6v5dGerhana',
        source: { kind: 'embed', url: 'https://www.blogger.com/video.g?token=AD6v5dGerhana' },
      },
      {
        embedUrl: 'https://mega.nz/embed/GhR2xTq#kunciGerhana',
        source: { kind: 'embed', url: 'https://mega.nz/embed/GhR2xTq#kunciGerhana' },
      },
    ]);
    expect(http.requests.map(({ url }) => url)).toEqual([
      MOVIE_PLAYERS,
      `${FILEDON}/embed/kbp12-720`,
      `${FILEDON}/embed/kbp12-360`,
      `${FILEDON}/embed/fault-500`,
    ]);
  });

  it('fails when the page has no player', async () => {
    const failure = fetchMovieStreams(`${SITE}/kisah-lain-movie-subtitle-indonesia/`);
    await expect(failure).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Pemutar movie ini tidak tersedia.',
      status: undefined,
    });
  });

  it('passes on a cancellation that hits a filedon page', async () => {
    const controller = new AbortController();
    const reason = new DOMException('Tidak dibutuhkan lagi.', 'AbortError');
    vi.mocked(hostFetch).mockImplementation(async (url, init) => {
      if (url.startsWith(FILEDON)) controller.abort(reason);
      return http(url, init);
    });
    await expect(fetchMovieStreams(MOVIE_PLAYERS, controller.signal)).rejects.toBe(reason);
  });
});
