import { emit, listen } from './events.ts';
import { HostError } from './ipc.ts';
import { fakeHost, type FakeHost } from './testing/fakeHost.ts';

type Dispatch = (event: string, payload: unknown) => void;

/** Delivers an event the way the host does: through the hook on the top window. */
function deliver(event: string, payload: unknown): void {
  (window as unknown as { __sorvaniDispatch: Dispatch }).__sorvaniDispatch(event, payload);
}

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

    deliver('open-path', { path: '/anime/naruto' });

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
    deliver('library-changed', 3);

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
    fakeHost({ 'event.listen': () => ({ failure: 'event.listen not allowed on window main' }) });
    const callback = vi.fn();

    await expect(listen('refused', callback)).rejects.toThrow(
      new HostError('event.listen not allowed on window main'),
    );
    deliver('refused', 1);

    expect(callback).not.toHaveBeenCalled();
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
