import { HostError, invoke, invokeBytes } from './ipc.ts';
import { fakeHost } from './testing/fakeHost.ts';

afterEach(() => vi.unstubAllGlobals());

describe('invoke', () => {
  it('posts the arguments as JSON to the command and answers the JSON result', async () => {
    const calls: [string, RequestInit][] = [];
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      calls.push([url, init]);
      return new Response('{"items":[1,"dua"],"next":null}');
    });

    const result = await invoke('fs.readTextFile', { path: '/tmp/a b.json', mode: 1 });

    expect(result).toEqual({ items: [1, 'dua'], next: null });
    expect(calls).toHaveLength(1);
    const [url, init] = calls[0];
    expect(url).toBe('sorvani-ipc://localhost/fs.readTextFile');
    expect(init.method).toBe('POST');
    expect(new Headers(init.headers).get('Content-Type')).toBe('application/json');
    expect(JSON.parse(String(init.body))).toEqual({ path: '/tmp/a b.json', mode: 1 });
  });

  it('sends an empty argument object when none is given', async () => {
    const host = fakeHost({ 'notification.isPermissionGranted': () => ({ json: true }) });

    await expect(invoke('notification.isPermissionGranted')).resolves.toBe(true);
    expect(host.sent).toEqual([{ command: 'notification.isPermissionGranted', args: {} }]);
  });

  it.each([
    ['a JSON string', JSON.stringify('resource id 9 is invalid'), 'resource id 9 is invalid'],
    ['plain text', 'Bad Request', 'Bad Request'],
    ['JSON that is not a string', '{"code":3}', '{"code":3}'],
  ])('rejects with the host text of a 400 answer given as %s', async (_, body, message) => {
    vi.stubGlobal('fetch', async () => new Response(body, { status: 400 }));

    const failure = invoke('http.readBody', { rid: 9 });

    await expect(failure).rejects.toBeInstanceOf(HostError);
    await expect(failure).rejects.toThrow(new HostError(message));
  });

  it('rejects with a HostError naming the command when the host cannot be reached', async () => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Load failed')));

    const failure = invoke('event.emit', { event: 'open-path', payload: null });

    await expect(failure).rejects.toBeInstanceOf(HostError);
    await expect(failure).rejects.toThrow(
      'host unreachable for event.emit: TypeError: Load failed',
    );
  });
});

describe('invokeBytes', () => {
  it('answers the raw bytes of the result, zeros and high bytes included', async () => {
    fakeHost({ 'http.readBody': () => ({ bytes: [0, 255, 10, 128, 1] }) });

    await expect(invokeBytes('http.readBody', { rid: 2 })).resolves.toEqual(
      Uint8Array.from([0, 255, 10, 128, 1]),
    );
  });

  it('rejects with the failure text instead of answering it as bytes', async () => {
    fakeHost({ 'http.readBody': () => ({ failure: 'the request was cancelled' }) });

    await expect(invokeBytes('http.readBody', { rid: 2 })).rejects.toThrow(
      new HostError('the request was cancelled'),
    );
  });

  it('fails a command the fake host has no handler for with the real host text', async () => {
    // What the host answers for a command it does not know or the permission table refuses.
    fakeHost({});

    await expect(invoke('dialog.prompt', { message: 'Nama?' })).rejects.toThrow(
      new HostError('dialog.prompt not allowed. Permissions associated with this command: none'),
    );
  });
});
