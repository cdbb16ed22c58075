import { hostFetch } from '../../bridge/http.ts';
import { fetchEpisode } from './episode.ts';
import { failureOf, serveFixtureSites } from '../testing/support.ts';
import type { StreamServer } from './records.ts';
import { chooseServer, resolveStream } from './stream.ts';
import { FILEDON, NONCE, SERVER_ACTION, SITE } from './testSupport.ts';

vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const sites = serveFixtureSites();
const EPISODE = 'ksatria-bulan-perak-episode-12-sub-indo';
const REFERER = `${SITE}/episode/${EPISODE}/`;
const NO_PLAYER = 'Server ini tidak menyediakan pemutar. Coba server lain.';

/** A server of the fixture episode, by its label and quality. */
async function episodeServer(name: string, quality: string): Promise<StreamServer> {
  const { servers } = await fetchEpisode(EPISODE);
  const server = servers.find((s) => s.name === name && s.quality === quality);
  if (!server) throw new Error(`no ${name} ${quality} on the page`);
  sites.http.requests.length = 0;
  return server;
}

/** A server whose request the fixture endpoint knows, built the way episode pages build them. */
const server = (fields: Record<string, unknown>, nonce = NONCE): StreamServer => ({
  name: 'filedon',
  quality: '720p',
  token: JSON.stringify({ ...fields, nonce, action: SERVER_ACTION, referer: REFERER }),
});

describe('resolveStream', () => {
  it.each([
    [
      'filedon 720p, an mp4 file',
      'filedon',
      '720p',
      { kind: 'video', url: `${FILEDON}/storage/videos/kbp12-720.mp4` },
    ],
    [
      'filedon 480p, a file without mime type',
      'filedon',
      '480p',
      { kind: 'video', url: `${FILEDON}/storage/videos/kbp12-480.mp4` },
    ],
    [
      'filedon 360p, a webm file',
      'filedon',
      '360p',
      { kind: 'embed', url: `${FILEDON}/embed/kbp12-360` },
    ],
    [
      'mega 720p, another host',
      'mega',
      '720p',
      { kind: 'embed', url: 'https://mega.nz/embed/Xk9QmTzA#f3Jk2LwqPzR' },
    ],
  ])('resolves %s', async (_case, name, quality, source) => {
    expect(await resolveStream(await episodeServer(name, quality))).toEqual(source);
  });

  it('posts the token fields in order with the episode page as referer', async () => {
    await resolveStream(await episodeServer('mega', '720p'));
    const [request] = sites.http.requests;
    expect(request.url).toBe(`${SITE}/wp-admin/admin-ajax.php`);
    expect(request.body).toBe(`id=12012&i=2&q=720p&nonce=${NONCE}&action=${SERVER_ACTION}`);
    expect(request.headers.referer).toBe(REFERER);
    expect(sites.http.requests).toHaveLength(1);
  });

  it('fails when the answer holds no player', async () => {
    expect(await failureOf(resolveStream(await episodeServer('mega', '480p')))).toEqual([
      NO_PLAYER,
      undefined,
    ]);
  });

  it('embeds a filedon player whose page holds no record', async () => {
    expect(await resolveStream(server({ id: 12099, i: 1, q: '720p' }))).toEqual({
      kind: 'embed',
      url: `${FILEDON}/embed/kbp12-hapus`,
    });
  });

  it('resolves a relative player address against the site', async () => {
    expect(await resolveStream(server({ id: 12099, i: 2, q: '720p' }))).toEqual({
      kind: 'embed',
      url: `${SITE}/wp-content/player/?v=kbp12`,
    });
  });

  it.each([
    ['fails', { fault: '500' as const }],
    ['stays empty', { fault: 'empty' as const }],
  ])('embeds a filedon player whose page %s', async (_case, reply) => {
    sites.http.override('filedon', '/embed/kbp12-720', reply);
    expect(await resolveStream(await episodeServer('filedon', '720p'))).toEqual({
      kind: 'embed',
      url: `${FILEDON}/embed/kbp12-720`,
    });
  });

  it.each([
    ['data that is no base64', '{"data":"@@@"}'],
    ['no data', '{"success":true}'],
    ['data that is no text', '{"data":{"src":"x"}}'],
    ['markup without a frame', `{"data":"${btoa('<p>Video sedang diproses.</p>')}"}`],
    ['a frame with a script address', `{"data":"${btoa('<iframe src="javascript:void(0)">')}"}`],
  ])('fails on an answer with %s', async (_case, body) => {
    sites.http.override('otakudesu', '/wp-admin/admin-ajax.php', { body });
    expect(await failureOf(resolveStream(server({ id: 1 })))).toEqual([NO_PLAYER, undefined]);
  });

  it.each([
    [
      'a stale nonce',
      server({ id: 12012, i: 1, q: '720p' }, 'lama'),
      ['Sumber anime mengembalikan error (403).', 403],
    ],
    [
      'an answer that is no JSON',
      server({ id: 'fault-not-json' }),
      ['Respons sumber anime bukan JSON yang valid.', undefined],
    ],
    ['a token that is no JSON', { name: 'x', quality: '', token: '{' }, [NO_PLAYER, undefined]],
  ])('fails on %s', async (_case, stream, failure) => {
    expect(await failureOf(resolveStream(stream))).toEqual(failure);
  });

  it('passes on a cancellation while the filedon page loads', async () => {
    const chosen = await episodeServer('filedon', '720p');
    const controller = new AbortController();
    const reason = new Error('pindah server');
    vi.mocked(hostFetch).mockImplementation((url, init) => {
      if (url.startsWith(FILEDON)) controller.abort(reason);
      return sites.http(url, init);
    });
    await expect(resolveStream(chosen, controller.signal)).rejects.toBe(reason);
  });
});

describe('chooseServer', () => {
  const make = (name: string, quality: string, n: number): StreamServer => ({
    name,
    quality,
    token: `t${n}`,
  });
  const FIVE = [
    make('mega', '480p', 1),
    make('pdrain', '720p', 2),
    make('filedon', '480p', 3),
    make('mega', '720p', 4),
    make('pdrain', '360p', 5),
  ];

  it.each([
    [null, 't4'],
    [undefined, 't4'],
    [720, 't4'],
    [480, 't3'],
    [360, 't5'],
    [240, 't5'],
    [1080, 't4'],
  ])('picks from the five servers with preference %j: %s', (preferred, token) => {
    expect(chooseServer(FIVE, preferred)?.token).toBe(token);
  });

  it.each([
    [
      'an empty quality last without preference',
      [make('filedon', '', 1), make('x', '240p', 2)],
      null,
      't2',
    ],
    [
      'an empty quality behind one below the preference',
      [make('filedon', '', 1), make('x', '1p', 2)],
      480,
      't2',
    ],
    [
      'an empty quality before one above the preference',
      [make('x', '', 1), make('y', '720p', 2)],
      480,
      't1',
    ],
    [
      'the lowest of the qualities above the preference',
      [make('x', '1080p', 1), make('y', '720p', 2)],
      480,
      't2',
    ],
    [
      'a label in capitals by its rank',
      [make('x', '720p', 1), make('MEGA', '720p', 2), make('FileDon', '720p', 3)],
      null,
      't3',
    ],
    ['page order among equals', [make('a', '720p', 1), make('b', '720p', 2)], null, 't1'],
    ['a quality text without digits as 0', [make('x', 'HD', 1), make('y', '144p', 2)], null, 't2'],
  ])('takes %s', (_case, servers, preferred, token) => {
    expect(chooseServer(servers, preferred)?.token).toBe(token);
  });

  it('gives null for no servers', () => {
    expect(chooseServer([], 720)).toBeNull();
  });
});
