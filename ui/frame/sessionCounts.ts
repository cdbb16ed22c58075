import type { QueryClient } from '@tanstack/react-query';

/** What a screen may leave behind: the page's live event listeners and the queries' observers. */
export interface SessionCounts {
  listeners: number;
  observers: number;
}

/** Where a window driven by WebDriver finds the counts. */
export const SESSION_COUNTS_HOOK = '__sorvaniSessionCounts';

type Listener = EventListenerOrEventListenerObject;

/** One registration's token: a `once` listener's removal after its event checks it is still its. */
type Registrations = Map<string, Map<Listener, object>>;

const captureOf = (options?: boolean | EventListenerOptions) =>
  typeof options === 'boolean' ? options : Boolean(options?.capture);

const registrationKey = (type: string, options?: boolean | EventListenerOptions) =>
  `${type}\u0000${captureOf(options)}`;

/**
 * Follows every listener added and removed through `EventTarget`, as the engine itself keeps
 * them: one per target, type, capture phase and function; a `once` listener ends after its event
 * and a listener with a signal when the signal aborts. Answers the live count, which takes only
 * the listeners on the window, the document and the nodes in it: a node that left the document
 * takes its listeners with it, and the short-lived targets of requests, signals and databases
 * would make the count depend on when the collector last ran.
 */
function followListeners(): () => number {
  const prototype = EventTarget.prototype;
  const add = prototype.addEventListener;
  const remove = prototype.removeEventListener;
  const byTarget = new WeakMap<EventTarget, Registrations>();
  const targets = new Set<WeakRef<EventTarget>>();

  const forget = (target: EventTarget, key: string, listener: Listener, token?: object) => {
    const listeners = byTarget.get(target)?.get(key);
    if (listeners?.has(listener) && (token === undefined || listeners.get(listener) === token)) {
      listeners.delete(listener);
    }
  };

  // A bare `addEventListener(…)` in a module calls it without a target: the window's own.
  prototype.addEventListener = function (this: EventTarget | undefined, type, listener, options) {
    add.call(this, type, listener, options);
    const target = this ?? window;
    const signal = typeof options === 'object' ? options.signal : undefined;
    if (!listener || signal?.aborted) return;
    let registrations = byTarget.get(target);
    if (!registrations) {
      registrations = new Map();
      byTarget.set(target, registrations);
      targets.add(new WeakRef(target));
    }
    const key = registrationKey(type, options);
    let listeners = registrations.get(key);
    if (!listeners) {
      listeners = new Map();
      registrations.set(key, listeners);
    }
    if (listeners.has(listener)) return;
    const token = {};
    listeners.set(listener, token);
    if (typeof options === 'object' && options.once) {
      // Added after it, so this runs once the listener has had its event.
      add.call(target, type, () => forget(target, key, listener, token), {
        once: true,
        capture: captureOf(options),
      });
    }
    signal?.addEventListener('abort', () => forget(target, key, listener, token), { once: true });
  };
  prototype.removeEventListener = function (
    this: EventTarget | undefined,
    type,
    listener,
    options,
  ) {
    remove.call(this, type, listener, options);
    if (listener) forget(this ?? window, registrationKey(type, options), listener);
  };

  return () => {
    let live = 0;
    for (const reference of targets) {
      const target = reference.deref();
      if (!target) {
        targets.delete(reference);
        continue;
      }
      if (target !== window && !(target instanceof Node && target.isConnected)) continue;
      for (const listeners of byTarget.get(target)?.values() ?? []) live += listeners.size;
    }
    return live;
  };
}

let liveListeners: (() => number) | null = null;

/**
 * In a window driven by WebDriver (the journeys and benchmarks), starts following the page's
 * listeners; does nothing in the user's window. Runs before anything registers one.
 */
export function followListenersWhenDriven() {
  if (navigator.webdriver) liveListeners = followListeners();
}

/** Offers the counts to the driver, with the observers of `client`'s queries. */
export function offerSessionCounts(client: QueryClient) {
  const listeners = liveListeners;
  if (!listeners) return;
  const counts = (): SessionCounts => ({
    listeners: listeners(),
    observers: client
      .getQueryCache()
      .getAll()
      .reduce((sum, query) => sum + query.getObserversCount(), 0),
  });
  Object.assign(window, { [SESSION_COUNTS_HOOK]: counts });
}
