import { EVENTS_HOOK, emit, listen, type HostEvents } from './events.ts';
import { CALL_HOOK, HostError } from './ipc.ts';
import { fakeHost, type FakeHost } from './testing/fakeHost.ts';

type Receiver = Parameters<HostEvents>[0];

/** A host that numbers listeners from 1 and forgets them on unlisten. */
function listeningHost(): FakeHost {
  let next = 0;
  return fakeHost({
    'event.listen': () => ({ json: ++next }),
    'event.unlisten': () => ({ json: null }),
    'event.emit': () => ({ json: null }),
  });
}

afterEach(() => vi.unstubAllGlobals());

describe('listen', () => {
  it('delivers each event to the listeners of that event only', async () => {
    const host = listeningHost();
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    await listen('open-path', first);
    await listen('open-path', second);
    await listen('deep-link', other);

    host.emit('open-path', { path: '/anime/naruto' });

    expect(first).toHaveBeenCalledExactlyOnceWith({ path: '/anime/naruto' });
    expect(second).toHaveBeenCalledExactlyOnceWith({ path: '/anime/naruto' });
    expect(other).not.toHaveBeenCalled();
    expect(host.sent.map((call) => call.args)).toEqual([
      { event: 'open-path' },
      { event: 'open-path' },
      { event: 'deep-link' },
    ]);
  });

  it('stops one listener on unlisten and tells the host its id', async () => {
    const host = listeningHost();
    const stays = vi.fn();
    const goes = vi.fn();
    await listen('library-changed', stays);
    const unlisten = await listen('library-changed', goes);

    unlisten();
    host.emit('library-changed', 3);

    expect(goes).not.toHaveBeenCalled();
    expect(stays).toHaveBeenCalledExactlyOnceWith(3);
    await vi.waitFor(() =>
      expect(host.sent.at(-1)).toEqual({
        command: 'event.unlisten',
        args: { event: 'library-changed', id: 2 },
      }),
    );
  });

  it('registers nothing when the host refuses to listen', async () => {
    const host = fakeHost({
      'event.listen': () => ({ failure: 'event.listen not allowed on window main' }),
    });
    const callback = vi.fn();

    await expect(listen('refused', callback)).rejects.toThrow(
      new HostError('event.listen not allowed on window main'),
    );
    host.emit('refused', 1);

    expect(callback).not.toHaveBeenCalled();
  });
});

describe('the host event function', () => {
  afterEach(() => {
    Reflect.deleteProperty(window, EVENTS_HOOK);
    vi.resetModules();
  });

  it('is taken off the window as the module loads: a hook put there later neither hears nor sends', async () => {
    // As the host offers it: reading it takes it, and it keeps the receivers it is given.
    const receivers: Receiver[] = [];
    Object.defineProperty(window, EVENTS_HOOK, {
      configurable: true,
      get: () => {
        Reflect.deleteProperty(window, EVENTS_HOOK);
        return (receiver: Receiver) => receivers.push(receiver);
      },
    });
    vi.stubGlobal(CALL_HOOK, async () => 'j1');
    vi.resetModules();
    const fresh = await import('./events.ts');
    expect(Object.hasOwn(window, EVENTS_HOOK)).toBe(false);

    // What a frame of the same origin would put there: a function that sends an event at once.
    const stranger = vi.fn((receiver: Receiver) => receiver('open-path', '/dari-bingkai'));
    Object.assign(window, { [EVENTS_HOOK]: stranger });
    const callback = vi.fn();
    await fresh.listen('open-path', callback);

    expect(stranger).not.toHaveBeenCalled();
    expect(callback).not.toHaveBeenCalled();
    receivers.forEach((receiver) => receiver('open-path', '/anime/naruto'));
    expect(callback).toHaveBeenCalledExactlyOnceWith('/anime/naruto');
  });
});

describe('emit', () => {
  it('sends the event with a null payload when none is given', async () => {
    const host = listeningHost();

    await emit('open-path');
    await emit('open-path', ['a', 'b']);

    expect(host.sent).toEqual([
      { command: 'event.emit', args: { event: 'open-path', payload: null } },
      { command: 'event.emit', args: { event: 'open-path', payload: ['a', 'b'] } },
    ]);
  });
});
