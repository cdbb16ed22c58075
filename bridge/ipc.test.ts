import { CALL_HOOK, HostError, invoke, invokeBytes } from './ipc.ts';
import { fakeHost } from './testing/fakeHost.ts';

afterEach(() => vi.unstubAllGlobals());

describe('invoke', () => {
  it('hands the command and its arguments as JSON to the host and answers the JSON result', async () => {
    const calls: [string, string][] = [];
    vi.stubGlobal(CALL_HOOK, async (command: string, args: string) => {
      calls.push([command, args]);
      return 'j{"items":[1,"dua"],"next":null}';
    });

    const result = await invoke('fs.readTextFile', { path: '/tmp/a b.json', mode: 1 });

    expect(result).toEqual({ items: [1, 'dua'], next: null });
    expect(calls).toHaveLength(1);
    expect(calls[0][0]).toBe('fs.readTextFile');
    expect(JSON.parse(calls[0][1])).toEqual({ path: '/tmp/a b.json', mode: 1 });
  });

  it('sends an empty argument object when none is given', async () => {
    const host = fakeHost({ 'notification.isPermissionGranted': () => ({ json: true }) });

    await expect(invoke('notification.isPermissionGranted')).resolves.toBe(true);
    expect(host.sent).toEqual([{ command: 'notification.isPermissionGranted', args: {} }]);
  });

  it.each([
    ['a failure', `e${JSON.stringify('resource id 9 is invalid')}`, 'resource id 9 is invalid'],
    [
      'a call that never reached the host',
      'uthe page went away',
      'host unreachable for http.readBody: the page went away',
    ],
    ['bytes where JSON was asked', 'bAAE=', 'http.readBody answered bytes, not JSON'],
    ['a reply of no known kind', 'x1', 'host unreachable for http.readBody: 1'],
  ])('rejects with a HostError on %s', async (_, reply, message) => {
    vi.stubGlobal(CALL_HOOK, async () => reply);

    const failure = invoke('http.readBody', { rid: 9 });

    await expect(failure).rejects.toBeInstanceOf(HostError);
    await expect(failure).rejects.toThrow(new HostError(message));
  });

  it('rejects with a HostError naming the command when the host cannot be reached', async () => {
    await expect(invoke('event.emit', { event: 'open-path', payload: null })).rejects.toThrow(
      new HostError('host unreachable for event.emit: Error: the page has no way to the host'),
    );
    vi.stubGlobal(CALL_HOOK, () => Promise.reject(new TypeError('Load failed')));
    await expect(invoke('event.emit', { event: 'open-path', payload: null })).rejects.toThrow(
      new HostError('host unreachable for event.emit: TypeError: Load failed'),
    );
  });
});

describe('the host call function', () => {
  afterEach(() => {
    Reflect.deleteProperty(window, CALL_HOOK);
    vi.resetModules();
  });

  it('is taken off the window as the module loads, and a function put there later is not called', async () => {
    // As the host offers it: reading it takes it.
    const host = vi.fn(async () => 'j"dari host"');
    Object.defineProperty(window, CALL_HOOK, {
      configurable: true,
      get: () => {
        Reflect.deleteProperty(window, CALL_HOOK);
        return host;
      },
    });
    vi.resetModules();
    const fresh = await import('./ipc.ts');
    expect(Object.hasOwn(window, CALL_HOOK)).toBe(false);

    const stranger = vi.fn(async () => 'j"dari bingkai"');
    Object.assign(window, { [CALL_HOOK]: stranger });

    await expect(fresh.invoke('save_watchlist', { json: '{}' })).resolves.toBe('dari host');
    expect(host).toHaveBeenCalledWith('save_watchlist', '{"json":"{}"}');
    expect(stranger).not.toHaveBeenCalled();
  });
});

describe('invokeBytes', () => {
  it('answers the raw bytes of the result, zeros and high bytes included', async () => {
    fakeHost({ 'http.readBody': () => ({ bytes: [0, 255, 10, 128, 1, 0xfb, 0xff] }) });

    await expect(invokeBytes('http.readBody', { rid: 2 })).resolves.toEqual(
      Uint8Array.from([0, 255, 10, 128, 1, 0xfb, 0xff]),
    );
  });

  it.each([
    ['a failure text', { failure: 'the request was cancelled' }, 'the request was cancelled'],
    ['JSON', { json: null }, 'http.readBody answered JSON, not bytes'],
  ])('rejects %s instead of answering it as bytes', async (_, answer, message) => {
    fakeHost({ 'http.readBody': () => answer });

    await expect(invokeBytes('http.readBody', { rid: 2 })).rejects.toThrow(new HostError(message));
  });

  it('fails a command the fake host has no handler for with the real host text', async () => {
    // What the host answers for a command it does not know or the permission table refuses.
    fakeHost({});

    await expect(invoke('dialog.prompt', { message: 'Nama?' })).rejects.toThrow(
      new HostError('dialog.prompt not allowed. Permissions associated with this command: none'),
    );
  });
});
