import { hostFetch } from '../bridge/http.ts';
import { HostError } from '../bridge/ipc.ts';
import type { FixtureOverride } from '../e2e/fixtures/routes.mjs';
import {
  animeSiteOrigin,
  currentAddressOf,
  DEFAULT_ORIGINS,
  DONATE_URL_KEY,
  earlierDomainsKey,
  donateUrl,
  formEndpointUrl,
  httpsOrigin,
  loadSourceRegistry,
  mangaListingOrigin,
  mangaSiteOrigin,
  movieSiteOrigin,
  refreshSourceRegistry,
  SOURCE_KEYS,
  SOURCE_LIST_URL,
  sourceDomainKey,
  type SourceRegistry,
} from './registry.ts';
import { fixtureHttp, type FixtureHttp } from './testing/fixtureHttp.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const LIST_PATH = new URL(SOURCE_LIST_URL).pathname;

let http: FixtureHttp;

function currentOrigins(): SourceRegistry {
  return {
    otakudesu: animeSiteOrigin(),
    oploverz: movieSiteOrigin(),
    komiku: mangaSiteOrigin(),
    komikuApi: mangaListingOrigin(),
  };
}

function start(stored: Record<string, string> = {}): void {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  loadSourceRegistry();
}

function publish(list: unknown): void {
  http.override('sources', LIST_PATH, { body: JSON.stringify(list) });
}

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
  http = fixtureHttp();
  vi.mocked(hostFetch).mockReset().mockImplementation(http);
});

describe('httpsOrigin', () => {
  it.each([
    ['https://Komiku.ORG/manga/x/?a=1#b', 'https://komiku.org'],
    ['https://komiku.org:443/', 'https://komiku.org'],
    ['https://127.0.0.1:8443/path/', 'https://127.0.0.1:8443'],
    ['https://user:pw@[::1]:9000', 'https://[::1]:9000'],
  ])('gives the bare origin of %s', (value, origin) => {
    expect(httpsOrigin(value)).toBe(origin);
  });

  it.each([
    ['plain http', 'http://komiku.org'],
    ['a relative path', '/manga/'],
    ['a host alone', 'komiku.org'],
    ['another scheme', 'ftp://komiku.org/'],
    ['an empty host', 'https://'],
    ['a number', 443],
    ['null', null],
    ['an object', { origin: 'https://komiku.org' }],
  ])('gives none for %s', (_name, value) => {
    expect(httpsOrigin(value)).toBeNull();
  });
});

describe('loading', () => {
  it('starts from the defaults, each source on its own host', () => {
    start();
    expect(currentOrigins()).toEqual(DEFAULT_ORIGINS);
    expect(formEndpointUrl()).toBe('https://otakudesu.blog/wp-admin/admin-ajax.php');
    expect(new Set(Object.values(DEFAULT_ORIGINS)).size).toBe(SOURCE_KEYS.length);
  });

  it('overlays valid stored overrides and ignores, but keeps, invalid ones', () => {
    const stored = {
      'tayora:otakudesu-domain': 'https://otakudesu.baru.example/home/',
      'tayora:oploverz-domain': 'http://oploverz.lama.example',
      'tayora:komiku-domain': 'bukan alamat',
      'tayora:komikuApi-domain': 'https://127.0.0.1:8443',
    };
    start(stored);
    expect(currentOrigins()).toEqual({
      otakudesu: 'https://otakudesu.baru.example',
      oploverz: DEFAULT_ORIGINS.oploverz,
      komiku: DEFAULT_ORIGINS.komiku,
      komikuApi: 'https://127.0.0.1:8443',
    });
    expect(formEndpointUrl()).toBe('https://otakudesu.baru.example/wp-admin/admin-ajax.php');
    for (const [key, value] of Object.entries(stored))
      expect(localStorage.getItem(key)).toBe(value);
  });

  it('reads the donate link from storage on every call', () => {
    start();
    expect(donateUrl()).toBeNull();
    localStorage.setItem(DONATE_URL_KEY, 'https://donasi.example/');
    expect(donateUrl()).toBe('https://donasi.example/');
  });
});

interface RefreshCase {
  stored?: Record<string, string>;
  /** The list's JSON value, or a reply of the list's address. */
  list: unknown;
  changed: boolean;
  origins?: Partial<SourceRegistry>;
  /** Storage values expected afterwards; null for absent. */
  storage?: Record<string, string | null>;
}

const OLD_DONATE = { [DONATE_URL_KEY]: 'https://donasi.lama.example/' };
const reply = (override: FixtureOverride) => ({ reply: override });

const REFRESH_CASES: Record<string, RefreshCase> = {
  'takes over one changed source and stores only that one': {
    list: {
      ...DEFAULT_ORIGINS,
      oploverz: 'https://oploverz.baru.example/anime/',
      komiku: `${DEFAULT_ORIGINS.komiku}/manga/`,
    },
    changed: true,
    origins: { oploverz: 'https://oploverz.baru.example' },
    storage: {
      'tayora:oploverz-domain': 'https://oploverz.baru.example',
      'tayora:otakudesu-domain': null,
      'tayora:komiku-domain': null,
      'tayora:komikuApi-domain': null,
    },
  },
  'counts an origin with a path and trailing slash equal to the current one as no change': {
    list: { otakudesu: 'https://otakudesu.blog/anime/' },
    changed: false,
    storage: { 'tayora:otakudesu-domain': null },
  },
  'ignores a stored http override but keeps it': {
    stored: { 'tayora:komiku-domain': 'http://komiku.lama.example' },
    list: { komiku: DEFAULT_ORIGINS.komiku },
    changed: false,
    storage: { 'tayora:komiku-domain': 'http://komiku.lama.example' },
  },
  'overwrites a stored http override with a new https origin': {
    stored: { 'tayora:komiku-domain': 'http://komiku.lama.example' },
    list: { komiku: 'https://komiku.baru.example' },
    changed: true,
    origins: { komiku: 'https://komiku.baru.example' },
    storage: { 'tayora:komiku-domain': 'https://komiku.baru.example' },
  },
  'keeps a stored override that the list omits': {
    stored: { 'tayora:komikuApi-domain': 'https://api.komiku.lama.example' },
    list: { otakudesu: DEFAULT_ORIGINS.otakudesu },
    changed: false,
    origins: { komikuApi: 'https://api.komiku.lama.example' },
    storage: { 'tayora:komikuApi-domain': 'https://api.komiku.lama.example' },
  },
  'changes every source the list moves': {
    list: {
      otakudesu: 'https://a.example',
      oploverz: 'https://b.example',
      komiku: 'https://c.example',
      komikuApi: 'https://d.example:8443',
    },
    changed: true,
    origins: {
      otakudesu: 'https://a.example',
      oploverz: 'https://b.example',
      komiku: 'https://c.example',
      komikuApi: 'https://d.example:8443',
    },
  },
  'skips other keys, non-text values and non-https addresses': {
    list: {
      mangadex: 'https://x.example',
      otakudesu: 42,
      oploverz: 'http://oploverz.baru.example',
      komiku: 'bukan alamat',
      komikuApi: ['https://d.example'],
    },
    changed: false,
    storage: Object.fromEntries(SOURCE_KEYS.map((key) => [sourceDomainKey(key), null])),
  },
  'stores an https donate link normalised': {
    list: { donate: 'https://Donasi.Example/Sorvani?via=app' },
    changed: false,
    storage: { [DONATE_URL_KEY]: 'https://donasi.example/Sorvani?via=app' },
  },
  'removes the donate link when the list has none': {
    stored: OLD_DONATE,
    list: { ...DEFAULT_ORIGINS },
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
  'removes an http donate link': {
    stored: OLD_DONATE,
    list: { donate: 'http://donasi.example/' },
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
  'removes a donate link that is not text': {
    stored: OLD_DONATE,
    list: { donate: { url: 'https://donasi.example/' } },
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
  'removes an empty donate link': {
    stored: OLD_DONATE,
    list: { donate: '' },
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
  'keeps everything when the list answers an error status': {
    stored: OLD_DONATE,
    list: reply({ status: 500, body: '{"otakudesu":"https://a.example"}' }),
    changed: false,
    storage: OLD_DONATE,
  },
  'keeps everything when the list is not JSON': {
    stored: OLD_DONATE,
    list: reply({ body: '<html>{"otakudesu":"https://a.example"}</html>' }),
    changed: false,
    storage: OLD_DONATE,
  },
  'keeps everything when the list is empty': {
    stored: OLD_DONATE,
    list: reply({ fault: 'empty' }),
    changed: false,
    storage: OLD_DONATE,
  },
  'removes the donate link when the list is a number': {
    stored: OLD_DONATE,
    list: 42,
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
  'removes the donate link when the list is null': {
    stored: OLD_DONATE,
    list: null,
    changed: false,
    storage: { [DONATE_URL_KEY]: null },
  },
};

describe('refreshSourceRegistry', () => {
  it.each(Object.entries(REFRESH_CASES))('%s', async (_name, test) => {
    start(test.stored);
    const before = currentOrigins();
    const isReply = typeof test.list === 'object' && test.list !== null && 'reply' in test.list;
    if (isReply)
      http.override('sources', LIST_PATH, (test.list as { reply: FixtureOverride }).reply);
    else publish(test.list);

    await expect(refreshSourceRegistry()).resolves.toBe(test.changed);

    expect(currentOrigins()).toEqual({ ...before, ...test.origins });
    for (const [key, value] of Object.entries(test.storage ?? {})) {
      expect(localStorage.getItem(key), key).toBe(value);
    }
  });

  it('keeps everything when the list cannot be reached', async () => {
    start(OLD_DONATE);
    vi.mocked(hostFetch).mockRejectedValue(new HostError('Could not resolve host'));
    await expect(refreshSourceRegistry()).resolves.toBe(false);
    expect(currentOrigins()).toEqual(DEFAULT_ORIGINS);
    expect(donateUrl()).toBe(OLD_DONATE[DONATE_URL_KEY]);
  });

  it('asks for the list directly: a plain GET without user agent, time-out or signal', async () => {
    start();
    await refreshSourceRegistry();
    expect(vi.mocked(hostFetch).mock.calls).toEqual([[SOURCE_LIST_URL]]);
  });

  it('takes over the published list of the fixture sites', async () => {
    start();
    const fixture = fixtureHttp({
      origins: {
        otakudesu: 'https://127.0.0.1:4001',
        oploverz: 'https://127.0.0.1:4002',
        komiku: 'https://127.0.0.1:4003',
        komikuApi: 'https://127.0.0.1:4004',
      },
    });
    vi.mocked(hostFetch).mockImplementation(fixture);
    await expect(refreshSourceRegistry()).resolves.toBe(true);
    expect(currentOrigins()).toEqual({
      otakudesu: 'https://127.0.0.1:4001',
      oploverz: 'https://127.0.0.1:4002',
      komiku: 'https://127.0.0.1:4003',
      komikuApi: 'https://127.0.0.1:4004',
    });
    expect(donateUrl()).toBe('https://raw.githubusercontent.com/donasi/');
    loadSourceRegistry();
    expect(animeSiteOrigin()).toBe('https://127.0.0.1:4001');
  });

  it('reports a change it made even when storing it fails, and never fails itself', async () => {
    start();
    publish({ otakudesu: 'https://a.example', oploverz: 'https://b.example' });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('penuh', 'QuotaExceededError');
    });
    await expect(refreshSourceRegistry()).resolves.toBe(true);
    expect(animeSiteOrigin()).toBe('https://a.example');
    expect(movieSiteOrigin()).toBe(DEFAULT_ORIGINS.oploverz);
    setItem.mockRestore();
    expect(localStorage.getItem('tayora:otakudesu-domain')).toBeNull();
  });

  it('reports no change when storage fails before any origin moved', async () => {
    start();
    publish({ otakudesu: 'https://a.example', donate: 'https://donasi.example/' });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('penuh', 'QuotaExceededError');
    });
    await expect(refreshSourceRegistry()).resolves.toBe(false);
    expect(animeSiteOrigin()).toBe(DEFAULT_ORIGINS.otakudesu);
  });
});

describe('currentAddressOf', () => {
  const MOVED = 'https://otakudesu.example';

  test.each([
    ['the current origin', `${MOVED}/wp-content/a.jpg`, `${MOVED}/wp-content/a.jpg`],
    [
      'the origin shipped with',
      'https://otakudesu.blog/wp-content/a.jpg?w=1',
      `${MOVED}/wp-content/a.jpg?w=1`,
    ],
    ['an origin a refresh replaced', 'https://otakudesu.lama/b.jpg', `${MOVED}/b.jpg`],
    [
      "the manga site's origin shipped with",
      'https://komiku.org/c.jpg',
      'https://komiku.org/c.jpg',
    ],
    ['an unknown origin', 'https://cdn.example/d.jpg', 'https://cdn.example/d.jpg'],
    ['a data address', 'data:image/gif;base64,R0lGOD', 'data:image/gif;base64,R0lGOD'],
    ['a plain http address', 'http://otakudesu.blog/e.jpg', 'http://otakudesu.blog/e.jpg'],
    ['no address at all', 'gambar', 'gambar'],
  ])('an address at %s', async (_name, stored, shown) => {
    start({ [sourceDomainKey('otakudesu')]: 'https://otakudesu.lama' });
    publish({ otakudesu: MOVED });
    await refreshSourceRegistry();
    expect(currentAddressOf(stored)).toBe(shown);
  });

  test('remembers a few replaced origins across starts, newest first', async () => {
    start();
    for (const step of [1, 2, 3]) {
      publish({ otakudesu: `https://otakudesu-${step}.example` });
      await refreshSourceRegistry();
    }
    loadSourceRegistry();
    expect(JSON.parse(localStorage.getItem(earlierDomainsKey('otakudesu')) ?? '')).toEqual([
      'https://otakudesu-2.example',
      'https://otakudesu-1.example',
      DEFAULT_ORIGINS.otakudesu,
    ]);
    expect(currentAddressOf('https://otakudesu-1.example/p.jpg')).toBe(
      'https://otakudesu-3.example/p.jpg',
    );
  });
});
