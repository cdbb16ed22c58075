import { hostFetch, type HostRequestInit } from './http.ts';
import { HostError, type CommandArgs } from './ipc.ts';
import { deferred, fakeHost, type CommandHandler, type HostAnswer } from './testing/fakeHost.ts';

afterEach(() => vi.unstubAllGlobals());

const URL = 'https://situs.test/anime/?page=2';
const REQUEST_RID = 7;
const BODY_RID = 8;
const HEAD = {
  status: 200,
  statusText: 'OK',
  url: 'https://situs.test/anime/page/2/',
  headers: [
    ['Content-Type', 'text/html; charset=UTF-8'],
    ['X-Cache', 'HIT'],
    ['X-Cache', 'MISS'],
  ],
  rid: BODY_RID,
};

const text = (value: string) => [...new TextEncoder().encode(value)];
const chunk = (value: string, last = false) => ({ bytes: [...text(value), last ? 1 : 0] });
const NULL_ANSWER = { json: null };

/**
 * The host's answer to a send: the head's JSON text after its length (four bytes, big-endian),
 * then the body's first bytes and the end marker.
 */
function sentHead(head: object, firstBytes = '', ended = false): HostAnswer {
  const json = text(JSON.stringify(head));
  const length = [24, 16, 8, 0].map((shift) => (json.length >> shift) & 0xff);
  return { bytes: [...length, ...json, ...text(firstBytes), ended ? 1 : 0] };
}
const CANCELLED = { failure: 'the request was cancelled' };

/**
 * A host serving one request: `http.send` answers HEAD without body bytes, each `http.readBody` the next of
 * `reads`. Closing the body while a read waits answers that read as cancelled, as the host does.
 */
function serving(
  reads: (HostAnswer | Promise<HostAnswer>)[],
  overrides: Record<string, CommandHandler> = {},
) {
  let waiting: ((answer: HostAnswer) => void) | undefined;
  const closeBody = () => {
    waiting?.(CANCELLED);
    return NULL_ANSWER;
  };
  const handlers: Record<string, CommandHandler> = {
    'http.fetch': () => ({ json: REQUEST_RID }),
    'http.send': () => sentHead(HEAD),
    'http.readBody': () =>
      new Promise((answer) => {
        waiting = answer;
        void Promise.resolve(
          reads.shift() ?? { failure: `resource id ${BODY_RID} is invalid` },
        ).then(answer);
      }),
    'http.cancel': () => NULL_ANSWER,
    'http.cancelBody': closeBody,
    'resources.close': closeBody,
    ...overrides,
  };
  return fakeHost(handlers);
}

describe('hostFetch request', () => {
  const bytes = Uint8Array.from({ length: 100_000 }, (_, i) => (i * 7919) % 256);
  const base64 = (data: Uint8Array | string) => Buffer.from(data).toString('base64');
  const cases: [string, HostRequestInit, Partial<CommandArgs>][] = [
    [
      'a bare GET',
      {},
      { method: 'GET', headers: [], body: null, maxRedirections: null, connectTimeout: null },
    ],
    [
      'a form post with a header record and a UTF-8 body',
      {
        method: 'POST',
        headers: {
          'Content-Type': 'application/x-www-form-urlencoded',
          Referer: 'https://a.test/',
        },
        body: 'q=naruto&judul=Kimi no Na wa – 君の名は',
      },
      {
        method: 'POST',
        headers: [
          ['Content-Type', 'application/x-www-form-urlencoded'],
          ['Referer', 'https://a.test/'],
        ],
        body: base64('q=naruto&judul=Kimi no Na wa – 君の名は'),
      },
    ],
    [
      'header pairs with a repeated name, in their order',
      {
        headers: [
          ['Accept', 'text/html'],
          ['X-Id', '1'],
          ['Accept', '*/*'],
        ],
      },
      {
        headers: [
          ['Accept', 'text/html'],
          ['X-Id', '1'],
          ['Accept', '*/*'],
        ],
      },
    ],
    ['a binary body larger than one encoding slice', { body: bytes }, { body: base64(bytes) }],
    ['an empty body', { method: 'PUT', body: '' }, { method: 'PUT', body: '' }],
    [
      'no redirects and a connect time-out',
      { maxRedirections: 0, connectTimeout: 5000 },
      { maxRedirections: 0, connectTimeout: 5000 },
    ],
  ];

  it.each(cases)('sends %s as the host expects', async (_, init, expected) => {
    const host = serving([chunk('', true)]);

    await (await hostFetch(URL, init)).arrayBuffer();

    expect(host.sent[0]).toEqual({
      command: 'http.fetch',
      args: expect.objectContaining({ url: URL, ...expected }),
    });
    expect(host.sent[1]).toEqual({ command: 'http.send', args: { rid: REQUEST_RID } });
  });
});

describe('hostFetch response', () => {
  it('carries the status, headers and final URL of the head', async () => {
    serving([chunk('', true)], {
      'http.send': () => sentHead({ ...HEAD, status: 404, statusText: 'Not Found' }),
    });

    const response = await hostFetch(URL);

    expect(response.status).toBe(404);
    expect(response.ok).toBe(false);
    expect(response.statusText).toBe('Not Found');
    expect(response.url).toBe('https://situs.test/anime/page/2/');
    expect(response.headers.get('content-type')).toBe('text/html; charset=UTF-8');
    expect(response.headers.get('x-cache')).toBe('HIT, MISS');
  });

  it('reads the body from its own handle in chunks, past an empty one, to the end marker', async () => {
    // The dash (E2 80 93) is split between two chunks.
    const host = serving([
      chunk('<p>satu'),
      chunk(''),
      chunk(' dua '),
      { bytes: [0xe2, 0x80, 0] },
      { bytes: [0x93, ...text(' tiga</p>'), 1] },
    ]);

    const response = await hostFetch(URL);
    const reader = response.body!.getReader();
    const chunks: Uint8Array[] = [];
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
      chunks.push(read.value);
    }

    expect(chunks.map((piece) => piece.length)).toEqual([7, 5, 2, 10]);
    expect(new TextDecoder().decode(Buffer.concat(chunks))).toBe('<p>satu dua \u2013 tiga</p>');
    expect(host.commands()).toEqual(['http.fetch', 'http.send', ...Array(5).fill('http.readBody')]);
    expect(host.sent.slice(2).every((call) => call.args.rid === BODY_RID)).toBe(true);
  });

  it('reads a body that came whole with the head without another command', async () => {
    const host = serving([], {
      'http.send': () => sentHead({ ...HEAD, rid: null }, '<p>satu dua</p>', true),
    });

    await expect((await hostFetch(URL)).text()).resolves.toBe('<p>satu dua</p>');
    expect(host.commands()).toEqual(['http.fetch', 'http.send']);
  });

  it('gives the first bytes that came with the head before the reads of the rest', async () => {
    const host = serving([chunk(' dua'), chunk(' tiga', true)], {
      'http.send': () => sentHead(HEAD, 'satu'),
    });

    await expect((await hostFetch(URL)).text()).resolves.toBe('satu dua tiga');
    expect(host.commands()).toEqual(['http.fetch', 'http.send', 'http.readBody', 'http.readBody']);
  });

  it('fails with a host error when the answer to the send is cut short', async () => {
    serving([], { 'http.send': () => ({ bytes: [0, 0, 0, 9, ...text('{}')] }) });

    await expect(hostFetch(URL)).rejects.toBeInstanceOf(HostError);
  });

  it('ends a body whose last answer is the end marker alone', async () => {
    const host = serving([chunk('{"ok":true}'), { bytes: [1] }]);

    await expect((await hostFetch(URL)).json()).resolves.toEqual({ ok: true });
    expect(host.commands()).not.toContain('http.cancelBody');
  });

  it('takes every header value and status text a server can send, as the octets the host hands over', async () => {
    // The host hands each header byte over as the character of the same number.
    const octets = (bytes: Iterable<number>) => String.fromCharCode(...bytes);
    const disposition = 'attachment; filename="Tōkyō.mp4"';
    serving([chunk('', true)], {
      'http.send': () =>
        sentHead({
          ...HEAD,
          statusText: octets([0x43, 0x61, 0x66, 0xe9]),
          headers: [
            ['Content-Disposition', octets(new TextEncoder().encode(disposition))],
            ['X-Raw', octets([0xff, 0x80])],
            ['X-Latin', octets([0x63, 0x61, 0x66, 0xe9])],
            ['Bad Name', 'dropped'],
            ['X-Nul', 'a\0b'],
          ],
        }),
    });

    const response = await hostFetch(URL);

    expect(response.statusText).toBe('Café');
    const asBytes = (value: string | null) => Uint8Array.from(value ?? '', (c) => c.charCodeAt(0));
    expect(new TextDecoder().decode(asBytes(response.headers.get('content-disposition')))).toBe(
      disposition,
    );
    expect(response.headers.get('x-raw')).toBe('\xff\x80');
    expect(response.headers.get('x-latin')).toBe('café');
    expect([...response.headers.keys()]).toEqual(['content-disposition', 'x-latin', 'x-raw']);
  });

  it('leaves out a status text a Response cannot carry', async () => {
    serving([chunk('', true)], {
      'http.send': () => sentHead({ ...HEAD, statusText: 'OK\u0001\u0100' }),
    });

    expect((await hostFetch(URL)).statusText).toBe('');
  });

  it('fails with a host error and closes the body when no Response can be built', async () => {
    const host = serving([], { 'http.send': () => sentHead({ ...HEAD, status: 999 }) });

    await expect(hostFetch(URL)).rejects.toBeInstanceOf(HostError);
    await vi.waitFor(() =>
      expect(host.sent.at(-1)).toEqual({ command: 'http.cancelBody', args: { rid: BODY_RID } }),
    );
  });

  it.each([204, 205, 304])(
    'gives a null body for %i and closes the body handle',
    async (status) => {
      const host = serving([], { 'http.send': () => sentHead({ ...HEAD, status }) });

      const response = await hostFetch(URL);

      expect(response.status).toBe(status);
      expect(response.body).toBeNull();
      await vi.waitFor(() =>
        expect(host.sent.at(-1)).toEqual({ command: 'resources.close', args: { rid: BODY_RID } }),
      );
      expect(host.commands()).not.toContain('http.readBody');
    },
  );
});

describe('hostFetch failures', () => {
  it.each([
    ['http.fetch', 'url not allowed on the configured scope: http://situs.test/'],
    ['http.send', 'request to https://situs.test/ failed: Could not resolve host: situs.test'],
  ])('rejects with the host text when %s fails', async (command, message) => {
    serving([], { [command]: () => ({ failure: message }) });

    const failure = hostFetch(URL);

    await expect(failure).rejects.toBeInstanceOf(HostError);
    await expect(failure).rejects.toThrow(message);
  });

  it('fails the body read with the host text when the transfer breaks mid-body', async () => {
    const message = 'request to https://situs.test/ failed: Connection reset by peer';
    serving([chunk('<html>'), { failure: message }]);

    const response = await hostFetch(URL);

    await expect(response.text()).rejects.toThrow(new HostError(message));
  });
});

describe('hostFetch cancellation', () => {
  const reason = new Error('pengguna pindah halaman');

  it('sends nothing when the signal has already fired', async () => {
    const host = serving([]);

    await expect(hostFetch(URL, { signal: AbortSignal.abort(reason) })).rejects.toBe(reason);
    expect(host.sent).toEqual([]);
  });

  it('cancels the request handle when the signal fires while it is being made', async () => {
    const made = deferred<HostAnswer>();
    const host = serving([], { 'http.fetch': () => made.promise });
    const controller = new AbortController();

    const result = hostFetch(URL, { signal: controller.signal });
    await vi.waitFor(() => expect(host.commands()).toEqual(['http.fetch']));
    controller.abort(reason);
    made.resolve({ json: REQUEST_RID });

    await expect(result).rejects.toBe(reason);
    await vi.waitFor(() =>
      expect(host.sent).toContainEqual({ command: 'http.cancel', args: { rid: REQUEST_RID } }),
    );
    expect(host.commands()).not.toContain('http.send');
  });

  it.each([
    ['answers the send as cancelled', CANCELLED, []],
    [
      'had the head already',
      sentHead(HEAD),
      [{ command: 'http.cancelBody', args: { rid: BODY_RID } }],
    ],
  ])(
    'cancels a request waiting for its head, when the host then %s',
    async (_, sendAnswer, after) => {
      const head = deferred<HostAnswer>();
      const host = serving([], { 'http.send': () => head.promise });
      const controller = new AbortController();

      const result = hostFetch(URL, { signal: controller.signal });
      await vi.waitFor(() => expect(host.commands()).toContain('http.send'));
      controller.abort(reason);

      await vi.waitFor(() =>
        expect(host.sent.at(-1)).toEqual({ command: 'http.cancel', args: { rid: REQUEST_RID } }),
      );
      head.resolve(sendAnswer);
      await expect(result).rejects.toBe(reason);
      await vi.waitFor(() => expect(host.sent.slice(3)).toEqual(after));
    },
  );

  it('stops a body read that is waiting for the host and closes the body', async () => {
    // The second read waits for bytes that never come.
    const host = serving([chunk('<html>'), deferred<HostAnswer>().promise]);
    const controller = new AbortController();
    const response = await hostFetch(URL, { signal: controller.signal });

    const body = response.text();
    await vi.waitFor(() =>
      expect(host.commands().filter((name) => name === 'http.readBody')).toHaveLength(2),
    );
    controller.abort(reason);

    await expect(body).rejects.toBe(reason);
    expect(host.sent.at(-1)).toEqual({ command: 'http.cancelBody', args: { rid: BODY_RID } });
  });

  it('fails the next read of a body with the reason, once the signal fires between reads', async () => {
    const host = serving([chunk('<html>'), chunk('</html>', true)]);
    const controller = new AbortController();
    const reader = (await hostFetch(URL, { signal: controller.signal })).body!.getReader();

    await reader.read();
    controller.abort();

    const failure = reader.read();
    await expect(failure).rejects.toHaveProperty('name', 'AbortError');
    expect(host.commands().filter((name) => name === 'http.cancelBody')).toHaveLength(1);
  });

  it('closes the body once when the reader cancels it, and not again on a later abort', async () => {
    const host = serving([chunk('<html>')]);
    const controller = new AbortController();
    const body = (await hostFetch(URL, { signal: controller.signal })).body!;

    await body.cancel();
    controller.abort(reason);

    await vi.waitFor(() => expect(host.commands()).toContain('http.cancelBody'));
    expect(host.commands().filter((name) => name === 'http.cancelBody')).toHaveLength(1);
  });

  it('leaves a body that was read to its end alone when the signal fires later', async () => {
    const host = serving([chunk('<html></html>', true)]);
    const controller = new AbortController();
    const response = await hostFetch(URL, { signal: controller.signal });

    await expect(response.text()).resolves.toBe('<html></html>');
    controller.abort(reason);

    await new Promise((settle) => setTimeout(settle, 0));
    expect(host.commands()).not.toContain('http.cancelBody');
  });
});
