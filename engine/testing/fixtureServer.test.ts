// @vitest-environment node
import { existsSync, readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { get, type RequestOptions } from 'node:https';
import type { IncomingMessage } from 'node:http';
import { startFixtureServer, type FixtureServer } from '../../e2e/fixtures/server.mjs';

function fetchOver(url: string, options: RequestOptions = {}): Promise<IncomingMessage> {
  return new Promise((resolve, reject) => get(url, options, resolve).on('error', reject));
}

function bodyOf(response: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = '';
    response.setEncoding('utf8');
    response.on('data', (chunk: string) => (text += chunk));
    response.on('end', () => resolve(text));
    response.on('error', reject);
  });
}

function control(server: FixtureServer, path: string, body: unknown): Promise<number> {
  return new Promise((resolve, reject) => {
    const request = httpRequest(`${server.controlUrl}${path}`, { method: 'POST' }, (response) => {
      response.resume();
      resolve(response.statusCode ?? 0);
    });
    request.on('error', reject);
    request.end(JSON.stringify(body));
  });
}

describe('fixture server', () => {
  let server: FixtureServer;
  let ca: Buffer;

  beforeAll(async () => {
    server = await startFixtureServer();
    ca = readFileSync(server.caFile);
  });

  afterAll(() => server.stop());

  it('serves every site on its own loopback port', () => {
    const origins = Object.values(server.origins);
    expect(origins).toHaveLength(9);
    expect(new Set(origins).size).toBe(9);
    for (const origin of origins) expect(origin).toMatch(/^https:\/\/127\.0\.0\.1:\d+$/);
  });

  it('serves pages over HTTPS trusted through its CA, with its own origins filled in', async () => {
    const response = await fetchOver(`${server.origins.otakudesu}/`, { ca });
    expect(response.statusCode).toBe(200);
    expect(response.headers['content-type']).toBe('text/html; charset=UTF-8');
    const text = await bodyOf(response);
    expect(text).toContain(
      `href="${server.origins.otakudesu}/anime/ksatria-bulan-perak-sub-indo/"`,
    );
  });

  it('is not trusted without its CA', async () => {
    await expect(fetchOver(`${server.origins.otakudesu}/`)).rejects.toMatchObject({
      code: 'UNABLE_TO_VERIFY_LEAF_SIGNATURE',
    });
  });

  it('sends the headers of a stalled page at once and keeps its body open', async () => {
    const response = await fetchOver(`${server.origins.komiku}/manga/fault-stall/`, { ca });
    expect(response.statusCode).toBe(200);
    const first = await new Promise<string>((resolve) =>
      response.once('data', (chunk) => resolve(String(chunk))),
    );
    expect(first).toContain('<html>');
    expect(response.complete).toBe(false);
    response.destroy();
  });

  it('answers what a test sets through the control endpoint until reset', async () => {
    const path = '/velmor/tayora-desktop/main/sources.json';
    const list = `${server.origins.sources}${path}`;
    const original = JSON.parse(await bodyOf(await fetchOver(list, { ca })));
    expect(original.otakudesu).toBe(server.origins.otakudesu);

    const set = { site: 'sources', path, body: '{"komiku":"{{komiku}}/baru/"}' };
    expect(await control(server, '/override', set)).toBe(204);
    expect(JSON.parse(await bodyOf(await fetchOver(list, { ca })))).toEqual({
      komiku: `${server.origins.komiku}/baru/`,
    });
    expect(await control(server, '/override', { site: 'lain', path })).toBe(400);
    expect(await control(server, '/override', { site: 'sources', path, fault: 'x' })).toBe(400);

    expect(await control(server, '/reset', {})).toBe(204);
    expect(JSON.parse(await bodyOf(await fetchOver(list, { ca })))).toEqual(original);
  });

  it('takes every site down, noting what is asked, until reset', async () => {
    const page = `${server.origins.otakudesu}/`;
    expect(await control(server, '/reset', {})).toBe(204);
    expect(await control(server, '/down', {})).toBe(204);
    await expect(fetchOver(page, { ca })).rejects.toMatchObject({ code: 'ECONNRESET' });
    const log = await new Promise<string>((resolve, reject) =>
      httpRequest(`${server.controlUrl}/requests`, (response) => resolve(bodyOf(response)))
        .on('error', reject)
        .end(),
    );
    expect(JSON.parse(log)).toEqual([{ site: 'otakudesu', method: 'GET', path: '/', range: null }]);

    expect(await control(server, '/reset', {})).toBe(204);
    expect((await fetchOver(page, { ca })).statusCode).toBe(200);
  });

  it('stops on request, ends stalled answers and removes its certificates', async () => {
    const own = await startFixtureServer();
    const stalled = await fetchOver(`${own.origins.otakudesu}/fault-stall/`, {
      ca: readFileSync(own.caFile),
    });
    const ended = new Promise((resolve) => stalled.on('close', resolve).resume());
    expect(await control(own, '/stop', {})).toBe(204);
    await own.closed;
    await ended;
    expect(existsSync(own.caFile)).toBe(false);
    await expect(fetchOver(`${own.origins.otakudesu}/`, { ca })).rejects.toMatchObject({
      code: 'ECONNREFUSED',
    });
  });

  it('stops by itself once idle', async () => {
    const idle = await startFixtureServer({ idleMs: 50 });
    await idle.closed;
    expect(existsSync(idle.caFile)).toBe(false);
  });
});
