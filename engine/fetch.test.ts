import { hostFetch, type HostRequestInit, type HttpFetch } from '../bridge/http.ts';
import { HostError } from '../bridge/ipc.ts';
import { ApiError } from './apiError.ts';
import {
  fetchDocument,
  fetchJson,
  fetchSource,
  MAX_BODY_BYTES,
  postForm,
  REQUEST_TIMEOUT_MS,
  SOURCE_USER_AGENT,
} from './fetch.ts';
import { fixtureHttp, type FixtureHttp } from './testing/fixtureHttp.ts';

vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));

const ORIGIN = 'https://otakudesu.blog';
const page = (path: string) => `${ORIGIN}${path}`;
/** A form post that the fixture site answers with the given fault. */
const postFault = (kind: string, signal?: AbortSignal) =>
  postForm(page('/wp-admin/admin-ajax.php'), { action: `fault-${kind}` }, page('/'), signal);

const NO_ANSWER = 'Sumber anime tidak merespons. Coba lagi nanti.';
const NO_CONNECTION = 'Tidak dapat terhubung ke sumber anime. Periksa koneksi internet.';
const EMPTY_PAGE = 'Sumber anime mengembalikan halaman kosong.';
const JSON_INVALID = 'Respons bukan JSON yang valid.';
const FORM_JSON_INVALID = 'Respons sumber anime bukan JSON yang valid.';

let fixtures: FixtureHttp;

function useHost(host: HttpFetch): void {
  vi.mocked(hostFetch).mockImplementation(host);
}

/** A host that never answers; it fails with the signal's reason once the signal fires. */
const silentHost: HttpFetch = (_url, init) =>
  new Promise((_resolve, reject) => {
    init?.signal?.addEventListener('abort', () => reject(init.signal?.reason), { once: true });
  });

/** Lets the fixture host answer, and reports the moment its response has been handed over. */
function observedHost(delayMs = 0): { host: HttpFetch; answered: Promise<void> } {
  let markAnswered: () => void = () => undefined;
  const answered = new Promise<void>((resolve) => (markAnswered = resolve));
  const host: HttpFetch = async (url, init) => {
    if (delayMs) await new Promise((resolve) => setTimeout(resolve, delayMs));
    const response = await fixtures(url, init);
    markAnswered();
    return response;
  };
  return { host, answered };
}

function sentInit(call = 0): HostRequestInit {
  return vi.mocked(hostFetch).mock.calls[call][1] ?? {};
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

async function apiFailure(promise: Promise<unknown>): Promise<ApiError> {
  const error = await failure(promise);
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}

beforeEach(() => {
  vi.mocked(hostFetch).mockReset();
  fixtures = fixtureHttp();
  useHost(fixtures);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('ApiError', () => {
  it('is an ordinary error carrying its message, status and name', () => {
    const error = new ApiError('Anime tidak ditemukan.', 404);
    expect(error).toBeInstanceOf(Error);
    expect([error.name, error.message, error.status]).toEqual([
      'ApiError',
      'Anime tidak ditemukan.',
      404,
    ]);
    expect(new ApiError('x').status).toBeUndefined();
  });
});

describe('requests', () => {
  it('sends a GET with the engine user agent and a signal', async () => {
    const response = await fetchSource(page('/'));
    expect(response.status).toBe(200);
    const init = sentInit();
    expect(init.method).toBe('GET');
    expect(init.headers).toEqual([['User-Agent', SOURCE_USER_AGENT]]);
    expect(init.signal).toBeInstanceOf(AbortSignal);
  });

  it("lets the caller's User-Agent replace the engine's, whatever its case", async () => {
    await fetchJson(page('/'), { 'USER-agent': 'Uji/1.0', Accept: 'a/b' }).catch(() => undefined);
    expect(sentInit().headers).toEqual([
      ['USER-agent', 'Uji/1.0'],
      ['Accept', 'a/b'],
    ]);
  });

  it('parses a page as a document the way the web view does', async () => {
    const document = await fetchDocument(page('/'));
    expect(document.querySelectorAll('.venz')).toHaveLength(2);
    expect(document.querySelector('.venz h2.jdlflm')?.textContent).toBe('Ksatria Bulan Perak');
  });

  it('parses a page with any visible character, even one without the expected elements', async () => {
    fixtures.override('otakudesu', '/x/', { body: '\n  .  \n', contentType: 'text/html' });
    const document = await fetchDocument(page('/x/'));
    expect(document.body.textContent?.trim()).toBe('.');
  });

  it('posts form fields in their order with the form headers and reads the JSON answer', async () => {
    const endpoint = 'https://127.0.0.1:8443/wp-admin/admin-ajax.php';
    useHost(fixtureHttp({ origins: { otakudesu: 'https://127.0.0.1:8443' } }));
    const referer = 'https://127.0.0.1:8443/episode/ksatria-bulan-perak-episode-12-sub-indo/';
    const answer = await postForm(
      endpoint,
      [
        ['action', 'aa1208d27f29ca340c92c66d1926f13f'],
        ['judul', 'Kisah: Awal & Akhir ñ'],
      ],
      referer,
    );
    expect(answer).toEqual({ data: '7c1f0e9a3b' });
    const init = sentInit();
    expect(init.method).toBe('POST');
    expect(init.body).toBe(
      'action=aa1208d27f29ca340c92c66d1926f13f&judul=Kisah%3A+Awal+%26+Akhir+%C3%B1',
    );
    expect(init.headers).toEqual([
      ['User-Agent', SOURCE_USER_AGENT],
      ['Content-Type', 'application/x-www-form-urlencoded; charset=UTF-8'],
      ['Origin', 'https://127.0.0.1:8443'],
      ['Referer', referer],
    ]);
  });

  it('leaves no timer behind once an exchange is over', async () => {
    vi.useFakeTimers();
    await fetchDocument(page('/'));
    await fetchJson(page('/fault-404/')).catch(() => undefined);
    await fetchDocument(page('/fault-empty/')).catch(() => undefined);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('failures', () => {
  it.each([
    ['a 404 page', '/fault-404/', 404],
    ['a server error', '/fault-500/', 500],
  ])('fails on %s with the status, before any body is read', async (_name, path, status) => {
    for (const run of [
      () => fetchDocument(page(path)),
      () => fetchJson(page(path)),
      () => postForm(page(path), {}, page('/')),
    ]) {
      const error = await apiFailure(run());
      expect([error.message, error.status]).toEqual([
        `Sumber anime mengembalikan error (${status}).`,
        status,
      ]);
    }
  });

  it.each([
    ['pages', 'https://komiku.org'],
    ['listing host', 'https://api.komiku.org'],
  ])('names the manga site in every failure of its %s', async (_name, origin) => {
    const at = (path: string) => `${origin}${path}`;
    const status = await apiFailure(fetchDocument(at('/fault-500/')));
    expect([status.message, status.status]).toEqual([
      'Sumber komik mengembalikan error (500).',
      500,
    ]);
    expect((await apiFailure(fetchDocument(at('/fault-empty/')))).message).toBe(
      'Sumber komik mengembalikan halaman kosong.',
    );
    expect(
      (await apiFailure(postForm(at('/x/'), { action: 'fault-not-json' }, at('/')))).message,
    ).toBe('Respons sumber komik bukan JSON yang valid.');
    useHost(() => Promise.reject(new HostError('Could not resolve host')));
    expect((await apiFailure(fetchDocument(at('/')))).message).toBe(
      'Tidak dapat terhubung ke sumber komik. Periksa koneksi internet.',
    );
  });

  it('counts a redirect the host did not follow as a failing status', async () => {
    fixtures.override('otakudesu', '/lama/', { status: 301 });
    const error = await apiFailure(fetchSource(page('/lama/')));
    expect([error.message, error.status]).toEqual(['Sumber anime mengembalikan error (301).', 301]);
  });

  it.each([
    ['the host fails', () => Promise.reject(new HostError('Could not resolve host'))],
    ['the host throws a plain error', () => Promise.reject(new TypeError('bad'))],
  ])('fails without a status when %s', async (_name, host) => {
    useHost(host);
    const error = await apiFailure(fetchDocument(page('/')));
    expect([error.message, error.status]).toEqual([NO_CONNECTION, undefined]);
  });

  it.each([
    ['a plain http address', 'http://otakudesu.blog/'],
    ['an unknown host', 'https://tidak-ada.invalid/'],
  ])('fails to connect to %s', async (_name, url) => {
    const error = await apiFailure(fetchDocument(url));
    expect([error.message, error.status]).toEqual([NO_CONNECTION, undefined]);
  });

  it.each(['/fault-empty/', '/fault-blank/'])('reports the page %s as empty', async (path) => {
    const error = await apiFailure(fetchDocument(page(path)));
    expect([error.message, error.status]).toEqual([EMPTY_PAGE, undefined]);
  });

  it.each([
    ['fetchJson', () => fetchJson(page('/fault-not-json/')), JSON_INVALID],
    ['fetchJson of an empty body', () => fetchJson(page('/fault-empty/')), JSON_INVALID],
    ['postForm', () => postFault('not-json'), FORM_JSON_INVALID],
  ])('%s fails on an answer that is not JSON', async (_name, run, message) => {
    const error = await apiFailure(run());
    expect([error.message, error.status]).toEqual([message, undefined]);
  });
});

describe('oversized bodies', () => {
  const CHUNK = 1024 * 1024;

  /** A host whose body streams `total` bytes of page text lazily, counting what was pulled. */
  function streamingHost(total: number, headers: Record<string, string> = {}) {
    const sent = { bytes: 0, cancelled: false };
    const host: HttpFetch = async () => {
      const body = new ReadableStream<Uint8Array>({
        pull(controller) {
          const size = Math.min(CHUNK, total - sent.bytes);
          if (size <= 0) return controller.close();
          sent.bytes += size;
          controller.enqueue(new Uint8Array(size).fill(0x61));
        },
        cancel() {
          sent.cancelled = true;
        },
      });
      return new Response(body, { status: 200, headers });
    };
    return { host, sent };
  }

  const reads = [
    ['a page', () => fetchDocument(page('/besar/')), NO_ANSWER],
    ['a JSON document', () => fetchJson(page('/besar/')), JSON_INVALID],
    ['a form answer', () => postForm(page('/besar/'), {}, page('/')), FORM_JSON_INVALID],
  ] as const;

  it.each(reads)(
    'refuses %s past the limit with its read failure, without reading the rest',
    async (_name, run, message) => {
      const { host, sent } = streamingHost(MAX_BODY_BYTES * 4);
      useHost(host);
      const error = await apiFailure(run());
      expect([error.message, error.status]).toEqual([message, undefined]);
      // The stream may have queued one chunk ahead of the read that crossed the limit.
      expect(sent.bytes).toBeLessThanOrEqual(MAX_BODY_BYTES + 2 * CHUNK);
      expect(sent.cancelled).toBe(true);
    },
  );

  it.each(reads)(
    'refuses %s whose announced length is past the limit before reading any of it',
    async (_name, run, message) => {
      const announced = String(MAX_BODY_BYTES + 1);
      const { host, sent } = streamingHost(MAX_BODY_BYTES + 1, { 'Content-Length': announced });
      useHost(host);
      const error = await apiFailure(run());
      expect([error.message, error.status]).toEqual([message, undefined]);
      expect(sent.bytes).toBeLessThanOrEqual(CHUNK);
    },
  );

  it('reads a body of exactly the limit', async () => {
    const text = 'a'.repeat(MAX_BODY_BYTES - 2);
    useHost(async () => new Response(JSON.stringify(text)));
    expect(await fetchJson(page('/besar/'))).toHaveLength(text.length);
  });
});

describe('time-out', () => {
  beforeEach(() => vi.useFakeTimers());

  it('fails when no answer comes within the time-out', async () => {
    useHost(silentHost);
    const result = apiFailure(fetchDocument(page('/')));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    expect(vi.mocked(hostFetch)).toHaveBeenCalledOnce();
    expect(sentInit().signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await result;
    expect([error.message, error.status]).toEqual([NO_ANSWER, undefined]);
  });

  it.each([
    ['fetchDocument', () => fetchDocument(page('/fault-stall/')), NO_ANSWER],
    ['fetchJson', () => fetchJson(page('/fault-stall/')), JSON_INVALID],
    ['postForm', () => postFault('stall'), FORM_JSON_INVALID],
    [
      "the manga site's page",
      () => fetchDocument('https://komiku.org/fault-stall/'),
      'Sumber komik tidak merespons. Coba lagi nanti.',
    ],
  ])('%s fails when the body stalls past the time-out', async (_name, run, message) => {
    const result = apiFailure(run());
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    const error = await result;
    expect([error.message, error.status]).toEqual([message, undefined]);
  });

  it('stops and cancels a body read that does not watch the signal itself', async () => {
    const cancel = vi.fn();
    useHost(async () => {
      const body = new ReadableStream<Uint8Array>({
        start: (controller) => controller.enqueue(new TextEncoder().encode('<html><body>')),
        pull: () => new Promise<void>(() => undefined),
        cancel,
      });
      return new Response(body, { status: 200 });
    });
    const result = apiFailure(fetchDocument(page('/')));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    expect((await result).message).toBe(NO_ANSWER);
    expect(cancel).toHaveBeenCalledOnce();
  });

  it('bounds the whole exchange, headers and body together', async () => {
    const { host } = observedHost(15_000);
    useHost(host);
    let settled = false;
    const result = apiFailure(fetchDocument(page('/fault-stall/'))).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await result).message).toBe(NO_ANSWER);
  });
});

describe('cancellation', () => {
  const operations = [
    ['fetchSource', (signal: AbortSignal) => fetchSource(page('/fault-stall/'), { signal })],
    ['fetchDocument', (signal: AbortSignal) => fetchDocument(page('/fault-stall/'), signal)],
    ['fetchJson', (signal: AbortSignal) => fetchJson(page('/fault-stall/'), {}, signal)],
    ['postForm', (signal: AbortSignal) => postFault('stall', signal)],
  ] as const;

  beforeEach(() => vi.useFakeTimers());

  it.each(operations)(
    '%s before sending fails with the reason and sends nothing',
    async (_n, run) => {
      const controller = new AbortController();
      const reason = new DOMException('Pengguna pergi.', 'AbortError');
      controller.abort(reason);
      await expect(failure(run(controller.signal))).resolves.toBe(reason);
      expect(vi.mocked(hostFetch)).not.toHaveBeenCalled();
    },
  );

  it.each(operations)('%s while waiting passes the reason on unchanged', async (_n, run) => {
    useHost(silentHost);
    const controller = new AbortController();
    const reason = { kind: 'query cancelled' };
    const result = failure(run(controller.signal));
    await vi.advanceTimersByTimeAsync(1_000);
    controller.abort(reason);
    await expect(result).resolves.toBe(reason);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each(operations.slice(1))(
    '%s while reading passes the reason on unchanged',
    async (_n, run) => {
      const { host, answered } = observedHost();
      useHost(host);
      const controller = new AbortController();
      const reason = new Error('dibatalkan');
      const result = failure(run(controller.signal));
      await answered;
      await vi.advanceTimersByTimeAsync(5_000);
      controller.abort(reason);
      await expect(result).resolves.toBe(reason);
      expect(vi.getTimerCount()).toBe(0);
    },
  );
});
