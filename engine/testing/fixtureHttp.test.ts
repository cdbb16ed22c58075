import { HostError } from '../../bridge/ipc.ts';
import { FIXTURE_ORIGINS, fixtureHttp } from './fixtureHttp.ts';

const OTAKUDESU = FIXTURE_ORIGINS.otakudesu;
const ENDPOINT = `${OTAKUDESU}/wp-admin/admin-ajax.php`;
const NONCE_ACTION = 'aa1208d27f29ca340c92c66d1926f13f';
const SERVER_ACTION = '2a3505c93b0035d3f455df82bf976b84';

function form(fields: Record<string, string | number>): string {
  return new URLSearchParams(Object.entries(fields).map(([k, v]) => [k, String(v)])).toString();
}

describe('fixtureHttp', () => {
  it.each([
    ['the home page', '/', 'text/html', '<div class="venz">'],
    [
      'a folder page without its slash',
      '/episode/ksatria-bulan-perak-episode-12-sub-indo',
      'text/html',
      'posttl',
    ],
    ['a page kept for one query', '/?s=ksatria&post_type=anime', 'text/html', 'class="chivsrc"'],
  ])('serves %s from the site folder', async (_name, path, type, marker) => {
    const response = await fixtureHttp()(`${OTAKUDESU}${path}`);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toContain(type);
    expect(await response.text()).toContain(marker);
  });

  it('fills in the origins the fake was given', async () => {
    const http = fixtureHttp({ origins: { otakudesu: 'https://127.0.0.1:4001' } });
    const text = await (await http('https://127.0.0.1:4001/')).text();
    expect(text).toContain('href="https://127.0.0.1:4001/anime/ksatria-bulan-perak-sub-indo/"');
    expect(text).not.toContain('{{');
  });

  it('serves images as they are', async () => {
    const path = '/wp-content/uploads/2025/04/poster-biru.png';
    const response = await fixtureHttp()(`${OTAKUDESU}${path}`);
    expect(response.headers.get('content-type')).toBe('image/png');
    const bytes = new Uint8Array(await response.arrayBuffer());
    expect([...bytes.subarray(1, 4)].map((b) => String.fromCharCode(b)).join('')).toBe('PNG');
  });

  it.each([
    ['an unknown page', '/anime/tidak-ada/'],
    ['a query without its own page', '/?s=tidak-ada&post_type=anime'],
    ['a data file', '/_ajax.json'],
    ['a path climbing out of the site', '/..%2fsources%2fdonasi%2findex.html'],
  ])('answers 404 for %s', async (_name, path) => {
    const response = await fixtureHttp()(`${OTAKUDESU}${path}`);
    expect(response.status).toBe(404);
  });

  it('refuses plain http and unknown hosts the way the host does', async () => {
    const http = fixtureHttp();
    await expect(http('http://otakudesu.blog/')).rejects.toBeInstanceOf(HostError);
    await expect(http('https://tidak-ada.invalid/')).rejects.toBeInstanceOf(HostError);
    await expect(http('bukan alamat')).rejects.toBeInstanceOf(HostError);
    expect(http.requests).toEqual([]);
  });

  it('records every request with lower-cased header names', async () => {
    const http = fixtureHttp();
    await http(ENDPOINT, { method: 'POST', headers: [['X-Uji', '1']], body: 'a=1' });
    expect(http.requests).toEqual([
      { url: ENDPOINT, method: 'POST', headers: { 'x-uji': '1' }, body: 'a=1' },
    ]);
  });

  describe('form endpoint', () => {
    const post = (http: ReturnType<typeof fixtureHttp>, fields: Record<string, string | number>) =>
      http(ENDPOINT, { method: 'POST', body: form(fields) });

    it('answers the nonce, then a server request with base64 player markup', async () => {
      const http = fixtureHttp({ origins: { filedon: 'https://127.0.0.1:4005' } });
      const { data: nonce } = await (await post(http, { action: NONCE_ACTION })).json();
      expect(nonce).toBe('7c1f0e9a3b');
      const answer = await post(http, { id: 12012, i: 1, q: '720p', nonce, action: SERVER_ACTION });
      const markup = atob((await answer.json()).data);
      expect(markup).toMatch(/<iframe[^>]+src="https:\/\/127\.0\.0\.1:4005\/embed\/kbp12-720"/);
    });

    it.each([
      ['a wrong nonce', { id: 12012, i: 1, q: '720p', nonce: 'x', action: SERVER_ACTION }, 403],
      ['an unknown action', { action: 'lain' }, 400],
      [
        'an unknown mirror',
        { id: 1, i: 1, q: '720p', nonce: '7c1f0e9a3b', action: SERVER_ACTION },
        400,
      ],
    ])('refuses %s as the site does', async (_name, fields, status) => {
      expect((await post(fixtureHttp(), fields)).status).toBe(status);
    });
  });

  describe('Kitsu', () => {
    const kitsu = (query: string) =>
      `${FIXTURE_ORIGINS.kitsu}/api/edge/anime?filter[text]=${encodeURIComponent(query)}&page[limit]=3&fields[anime]=canonicalTitle,titles`;

    it('finds resources by their titles with only the asked fields', async () => {
      const response = await fixtureHttp()(kitsu('blue sky'));
      expect(response.headers.get('content-type')).toBe('application/vnd.api+json');
      const { data } = await response.json();
      expect(data.map((r: { id: string }) => r.id)).toEqual(['47310', '48540']);
      expect(Object.keys(data[0].attributes)).toEqual(['canonicalTitle', 'titles']);
      expect(data[0].attributes.titles.en_jp).toBe('Aozora Gakuen');
    });

    it('answers an empty list when nothing matches', async () => {
      expect(await (await fixtureHttp()(kitsu('zzz'))).json()).toMatchObject({ data: [] });
    });
  });

  describe('faults', () => {
    it.each([
      ['/anime/fault-404/', 404, /Halaman tidak ditemukan/],
      ['/episode/fault-500', 500, /Internal Server Error/],
      ['/fault-empty/', 200, /^$/],
      ['/?s=fault-blank&post_type=anime', 200, /^\s+$/],
      ['/fault-not-json/', 200, /^<!DOCTYPE html>/],
    ])('answers %s with its fault', async (path, status, body) => {
      const response = await fixtureHttp()(`${OTAKUDESU}${path}`);
      expect(response.status).toBe(status);
      expect(await response.text()).toMatch(body);
    });

    it('takes a fault from a form value too', async () => {
      const http = fixtureHttp();
      const response = await http(ENDPOINT, { method: 'POST', body: 'action=fault-500' });
      expect(response.status).toBe(500);
    });

    it('sends a stalled body in part and ends it only with the signal', async () => {
      const controller = new AbortController();
      const response = await fixtureHttp()(`${OTAKUDESU}/fault-stall/`, {
        signal: controller.signal,
      });
      const reader = response.body!.getReader();
      expect(new TextDecoder().decode((await reader.read()).value)).toContain('<html>');
      const next = reader.read();
      const reason = new Error('berhenti');
      controller.abort(reason);
      await expect(next).rejects.toBe(reason);
    });

    it('fails with the reason of a signal fired before the answer', async () => {
      const controller = new AbortController();
      const answer = fixtureHttp()(`${OTAKUDESU}/`, { signal: controller.signal });
      controller.abort('pergi');
      await expect(answer).rejects.toBe('pergi');
    });
  });

  it('answers an override in place of the file, with origins filled in', async () => {
    const http = fixtureHttp();
    http.override('sources', '/velmor/tayora-desktop/main/sources.json', {
      body: '{"otakudesu":"{{otakudesu}}/"}',
    });
    const answer = await http(
      'https://raw.githubusercontent.com/velmor/tayora-desktop/main/sources.json',
    );
    expect(await answer.json()).toEqual({ otakudesu: `${OTAKUDESU}/` });
    http.override('otakudesu', '/', { fault: '500' });
    expect((await http(`${OTAKUDESU}/`)).status).toBe(500);
  });
});
