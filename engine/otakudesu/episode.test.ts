import { hostFetch } from '../../bridge/http.ts';
import { EXCLUDED_MIRRORS, fetchEpisode, findActions, readMirrors } from './episode.ts';
import { documentOf, failureOf, serveFixtureSites } from '../testing/support.ts';
import { FILEDON, NONCE, NONCE_ACTION, SERVER_ACTION, SITE } from './testSupport.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();
const ENDPOINT = `${SITE}/wp-admin/admin-ajax.php`;
const episodePage = (id: string) => `${SITE}/episode/${id}/`;

const sent = () =>
  sites.http.requests.map(({ method, url, body, headers }) => ({
    method,
    url,
    body,
    referer: headers.referer,
  }));

describe('fetchEpisode', () => {
  const id = 'ksatria-bulan-perak-episode-12-sub-indo';

  it('reads the page, asks for the nonce and lists the offered mirrors', async () => {
    const episode = await fetchEpisode(id);
    expect(sent()).toEqual([
      { method: 'GET', url: episodePage(id), body: null, referer: undefined },
      { method: 'POST', url: ENDPOINT, body: `action=${NONCE_ACTION}`, referer: episodePage(id) },
    ]);
    expect(episode).toMatchObject({
      id,
      title: 'Ksatria Bulan Perak Episode 12 Subtitle Indonesia',
      animeId: 'ksatria-bulan-perak-sub-indo',
      defaultStreamUrl: null,
      prevEpisodeId: 'ksatria-bulan-perak-episode-11-sub-indo',
      nextEpisodeId: null,
    });
    expect(episode.servers.map(({ name, quality }) => `${name} ${quality}`)).toEqual([
      'filedon 360p',
      'filedon 480p',
      'mega 480p',
      'filedon 720p',
      'mega 720p',
    ]);
  });

  it('builds each token from the mirror record, then nonce, action and referer', async () => {
    const [first] = (await fetchEpisode(id)).servers;
    const token: unknown = JSON.parse(first.token);
    expect(Object.entries(token as object)).toEqual([
      ['id', 12012],
      ['i', 1],
      ['q', '360p'],
      ['nonce', NONCE],
      ['action', SERVER_ACTION],
      ['referer', episodePage(id)],
    ]);
  });

  it('makes no nonce request for a page with one action, and offers no servers', async () => {
    const episode = await fetchEpisode('ksatria-bulan-perak-episode-11-sub-indo');
    expect(sent().map((request) => request.method)).toEqual(['GET']);
    expect(episode).toEqual({
      id: 'ksatria-bulan-perak-episode-11-sub-indo',
      title: 'Ksatria Bulan Perak Episode 11 Subtitle Indonesia',
      animeId: 'ksatria-bulan-perak-sub-indo',
      defaultStreamUrl: `${FILEDON}/embed/kbp11-720`,
      prevEpisodeId: 'ksatria-bulan-perak-episode-10-sub-indo',
      nextEpisodeId: 'ksatria-bulan-perak-episode-12-sub-indo',
      servers: [],
    });
  });

  it('reads a page without actions and without a player', async () => {
    const episode = await fetchEpisode('toko-roti-ajaib-episode-5-sub-indo');
    expect(sent().map((request) => request.method)).toEqual(['GET']);
    expect(episode).toMatchObject({
      animeId: 'toko-roti-ajaib-sub-indo',
      defaultStreamUrl: null,
      prevEpisodeId: 'toko-roti-ajaib-episode-4-sub-indo',
      nextEpisodeId: null,
      servers: [],
    });
    expect(episode.title).toMatch(/^Toko Roti Ajaib\s+Episode 5\s+Subtitle Indonesia$/);
  });

  it('fails as not found on a page without its heading, after asking for the nonce', async () => {
    expect(await failureOf(fetchEpisode('ksatria-bulan-perak-episode-13-sub-indo'))).toEqual([
      'Episode tidak ditemukan.',
      404,
    ]);
    expect(sent().map((request) => request.method)).toEqual(['GET', 'POST']);
  });

  it.each([
    ['a failing endpoint', { fault: '500' as const }],
    ['an answer that is no JSON', { fault: 'not-json' as const }],
    ['an answer without data', { body: '{"success":false}' }],
    ['an answer that is no object', { body: '-1' }],
    ['a nonce that is no text', { body: '{"data":{"nonce":"x"}}' }],
  ])('offers no servers when the nonce request meets %s', async (_case, reply) => {
    sites.http.override('otakudesu', '/wp-admin/admin-ajax.php', reply);
    const episode = await fetchEpisode(id);
    expect(episode.title).toBe('Ksatria Bulan Perak Episode 12 Subtitle Indonesia');
    expect(episode.servers).toEqual([]);
  });

  it('passes on a cancellation during the nonce request', async () => {
    const controller = new AbortController();
    const reason = new Error('pindah halaman');
    vi.mocked(hostFetch).mockImplementation((url, init) => {
      if (init?.method === 'POST') controller.abort(reason);
      return sites.http(url, init);
    });
    await expect(fetchEpisode(id, controller.signal)).rejects.toBe(reason);
  });

  it.each([
    [
      'a page the site answers with 404',
      'fault-404',
      ['Sumber anime mengembalikan error (404).', 404],
    ],
    [
      'a page of blank lines',
      'fault-blank',
      ['Sumber anime mengembalikan halaman kosong.', undefined],
    ],
  ])('fails on %s', async (_case, episodeId, failure) => {
    expect(await failureOf(fetchEpisode(episodeId))).toEqual(failure);
  });

  it('encodes the id as a URI component', async () => {
    await fetchEpisode('a b/c').catch(() => undefined);
    expect(sites.http.requests[0].url).toBe(`${SITE}/episode/a%20b%2Fc/`);
  });
});

describe('findActions', () => {
  it.each([
    [
      'an action named twice before a second one',
      'action:"a"}); f({action:"a"}); g({action:"b"})',
      ['a', 'b'],
    ],
    ['three actions', 'action:"a" action:"b" action:"c"', ['a', 'b', 'c']],
    ['spaced or single-quoted actions, which do not count', `action: "a" action:'b'`, []],
  ])('finds %s', (_case, script, actions) => {
    expect(findActions(documentOf(`<p>x</p><script>${script}</script>`))).toEqual(actions);
  });

  it('searches the markup outside scripts too, in document order', () => {
    const document = documentOf(
      `<head><script>({action:"a"})</script></head><body><p>{action:"b"}</p><script>({action:"c"})</script></body>`,
    );
    expect(findActions(document)).toEqual(['a', 'b', 'c']);
  });
});

describe('readMirrors', () => {
  const request = { nonce: 'n1', action: 'act', referer: `${SITE}/episode/e/` };
  const mirror = (label: string, content: string) =>
    `<li><a href="#" data-content="${content}">${label}</a></li>`;
  const record = (value: unknown) => btoa(JSON.stringify(value));
  const mirrors = (...items: string[]) =>
    readMirrors(documentOf(`<div class="mirrorstream"><ul>${items.join('')}</ul></div>`), request);

  it('replaces record fields named like the request where they stand', () => {
    const [server] = mirrors(
      mirror('mega', record({ id: 1, action: 'lama', q: '480p', referer: '' })),
    );
    expect(Object.entries(JSON.parse(server.token) as object)).toEqual([
      ['id', 1],
      ['action', 'act'],
      ['q', '480p'],
      ['referer', request.referer],
      ['nonce', 'n1'],
    ]);
  });

  it.each([
    ['a missing quality', { id: 1 }, ''],
    ['a null quality', { id: 1, q: null }, ''],
    ['a numeric quality', { id: 1, q: 720 }, '720'],
  ])('reads %s', (_case, value, quality) => {
    expect(mirrors(mirror('mega', record(value)))).toMatchObject([{ name: 'mega', quality }]);
  });

  it.each([
    ['content that is no base64', '@@bukan-base64@@'],
    ['base64 of something that is no JSON', btoa('{id:1')],
    ['base64 of JSON that is no object', btoa('[1,2]')],
    ['base64 of null', btoa('null')],
    ['empty content', ''],
  ])('leaves out a mirror with %s', (_case, content) => {
    expect(
      mirrors(mirror('mega', content), mirror('filedon', record({ q: '720p' }))),
    ).toMatchObject([{ name: 'filedon', quality: '720p' }]);
  });

  it('reads a label with its white space trimmed and skips links without a record', () => {
    const servers = mirrors(
      mirror('\n  filedon  ', record({ q: '360p' })),
      '<li><a href="#">pdrain</a></li>',
    );
    expect(servers.map((server) => server.name)).toEqual(['filedon']);
  });

  it.each(['ondesu 720p', 'ODStream', 'odcdn', 'VidHide', 'vidhidepro'])('excludes %j', (label) => {
    expect(EXCLUDED_MIRRORS.test(label)).toBe(true);
    expect(mirrors(mirror(label, record({ q: '720p' })))).toEqual([]);
  });

  it.each(['filedon', 'mega', 'my-ondesu', 'pdrain'])('keeps %j', (label) => {
    expect(mirrors(mirror(label, record({ q: '720p' })))).toHaveLength(1);
  });
});

describe('default player', () => {
  const playerPage = (src: string) =>
    `<div class="venutama"><h1 class="posttl">Kisah Episode 1</h1><div class="player-embed"><iframe src="${src}"></iframe></div></div>`;

  it.each([
    ['a player on another host', 'https://mega.nz/embed/x', 'https://mega.nz/embed/x'],
    ['a root-relative player', '/embed/x?id=1', `${SITE}/embed/x?id=1`],
    ['a scheme-relative player', '//cdn.example/p', 'https://cdn.example/p'],
    ['a player on the own embed host', 'https://desustream.info/dstream/x', null],
    ['a player on a subdomain of the own embed host', 'https://v2.desustream.me/x', null],
    ['a script address', 'javascript:alert(1)', null],
    ['an empty address', '', null],
  ])('reads %s', async (_case, src, expected) => {
    sites.http.override('otakudesu', '/episode/e/', {
      body: playerPage(src),
      contentType: 'text/html',
    });
    expect((await fetchEpisode('e')).defaultStreamUrl).toBe(expected);
  });
});
