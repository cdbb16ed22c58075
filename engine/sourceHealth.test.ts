import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostFetch } from '../bridge/http.ts';
import { FIXTURE_ROOT } from '../e2e/fixtures/routes.mjs';
import { siteOfAddress } from './sites.ts';
import { checkSources, MAX_CHECK_REQUESTS, type ReadResult } from './sourceHealth.ts';
import { FIXTURE_ORIGINS } from './testing/fixtureHttp.ts';
import { serveFixtureSites } from './testing/support.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();
const checkPage = (name: string) =>
  readFileSync(join(FIXTURE_ROOT, 'checks', `${name}.html`), 'utf8');
const HTML = 'text/html; charset=UTF-8';

const rows = (reads: ReadResult[]) =>
  reads.map(({ site, label, state, note }) => [site, label, state, note]);

/** Every request's site, and the most requests one site had in flight at once. */
function watchRequests() {
  const inFlight = new Map<string, number>();
  const most = new Map<string, number>();
  const fixture = vi.mocked(hostFetch).getMockImplementation()!;
  vi.mocked(hostFetch).mockImplementation(async (url, init) => {
    const site = siteOfAddress(String(url)) ?? String(url);
    inFlight.set(site, (inFlight.get(site) ?? 0) + 1);
    most.set(site, Math.max(most.get(site) ?? 0, inFlight.get(site)!));
    try {
      const response = await fixture(url, init);
      await new Promise((resolve) => setTimeout(resolve, 5));
      return response;
    } finally {
      inFlight.set(site, inFlight.get(site)! - 1);
    }
  });
  return most;
}

it('reads every operation once, one request per site at a time, within the bound', async () => {
  const most = watchRequests();
  const check = await checkSources();
  expect(rows(check.reads)).toEqual([
    ['otakudesu', 'Daftar beranda', 'ok', null],
    ['otakudesu', 'Detail anime', 'ok', null],
    ['otakudesu', 'Halaman episode', 'ok', null],
    ['otakudesu', 'Resolusi stream', 'ok', null],
    ['oploverz', 'Daftar movie', 'ok', null],
    ['oploverz', 'Detail movie', 'ok', null],
    ['komiku', 'Daftar komik', 'ok', null],
    ['komiku', 'Detail komik', 'ok', null],
    ['komiku', 'Halaman chapter', 'ok', null],
    ['komiku', 'Pencarian judul', 'ok', 'alamat dengan post_type'],
  ]);
  expect(sites.http.requests.length).toBeLessThanOrEqual(MAX_CHECK_REQUESTS);
  expect(Math.max(...most.values())).toBe(1);
  expect(check.reads.every(({ ms }) => ms !== null && ms >= 0)).toBe(true);
});

it('names a site that is down, one that changed and one that is blocked', async () => {
  const fixture = vi.mocked(hostFetch).getMockImplementation()!;
  vi.mocked(hostFetch).mockImplementation((url, init) =>
    String(url).startsWith(FIXTURE_ORIGINS.otakudesu)
      ? Promise.reject(new TypeError('Connection refused'))
      : fixture(url, init),
  );
  sites.http.override('oploverz', '/anime/?type=Movie&order=update', {
    contentType: HTML,
    body: checkPage('parked-domain'),
  });
  sites.http.override('komikuApi', '/manga/', {
    status: 503,
    contentType: HTML,
    body: checkPage('waiting-title'),
  });
  const check = await checkSources();
  expect(check.reads.map(({ label, state, ms }) => [label, state, ms === null])).toEqual([
    ['Daftar beranda', 'unreachable', false],
    ['Detail anime', 'unreachable', true],
    ['Halaman episode', 'unreachable', true],
    ['Resolusi stream', 'unreachable', true],
    ['Daftar movie', 'layout', false],
    ['Detail movie', 'layout', true],
    ['Daftar komik', 'blocked', false],
    ['Detail komik', 'blocked', true],
    ['Halaman chapter', 'blocked', true],
    ['Pencarian judul', 'blocked', true],
  ]);
});

it.each([
  [
    'a list without records',
    'komikuApi',
    '/manga/',
    '<div hx-get="/manga/page/2/"></div>',
    'empty',
  ],
  ['a status error', 'oploverz', '/anime/?type=Movie&order=update', '', 'unreachable'],
])('gives %s its state', async (_case, site, path, body, state) => {
  sites.http.override(
    site as 'komikuApi',
    path,
    body ? { contentType: HTML, body } : { fault: '500' },
  );
  const check = await checkSources();
  expect(
    check.reads.find(({ site: key }) => key === siteOfAddress(FIXTURE_ORIGINS[site as 'komikuApi']))
      ?.state,
  ).toBe(state);
});

it('calls a read slow above 5 seconds, whatever it found', async () => {
  let clock = 0;
  const check = await checkSources(undefined, () => (clock += 5001));
  expect(new Set(check.reads.map(({ state }) => state))).toEqual(new Set(['slow']));
});

it("reports the manga search's second address when only that one answers the search page", async () => {
  sites.http.override('komikuApi', '/?post_type=manga&s=Pedang%20Senja', {
    contentType: HTML,
    body: checkPage('parked-domain'),
  });
  sites.http.override('komikuApi', '/?s=Pedang%20Senja', {
    contentType: HTML,
    body: readFileSync(
      join(FIXTURE_ROOT, 'komikuApi', 'index@post_type=manga&s=Pedang%20Senja.html'),
      'utf8',
    ),
  });
  const check = await checkSources();
  expect(rows(check.reads).at(-1)).toEqual([
    'komiku',
    'Pencarian judul',
    'ok',
    'alamat tanpa post_type',
  ]);
  expect(sites.http.requests.length).toBeLessThanOrEqual(MAX_CHECK_REQUESTS);
});
