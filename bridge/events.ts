import { fromWindow, invoke, takeFromWindow } from './ipc.ts';

/**
 * The host's page script offers the top document of the embedded interface
 * `window.__sorvaniEvents(receiver)`, which hands the receiver every host event from then on as
 * (event, payload). The events travel where no frame hears them and no other script can send one.
 */
export const EVENTS_HOOK = '__sorvaniEvents';

export type EventCallback<T> = (payload: T) => void;
export type Unlisten = () => void;
export type HostEvents = (receiver: (event: string, payload: unknown) => void) => void;

/** The event function, taken as this module loads, before the interface makes any frame. */
const taken = takeFromWindow<HostEvents>(EVENTS_HOOK);
let heardFrom: HostEvents | undefined;

const listeners = new Map<string, Map<number, EventCallback<unknown>>>();

function dispatch(event: string, payload: unknown): void {
  for (const callback of listeners.get(event)?.values() ?? []) callback(payload);
}

/** Starts hearing the host's events, once for each event function. */
function hear(): void {
  const hostEvents = taken ?? fromWindow<HostEvents>(EVENTS_HOOK);
  if (!hostEvents || hostEvents === heardFrom) return;
  hostEvents(dispatch);
  heardFrom = hostEvents;
}

/** Listens for a host event; the answer stops listening. */
export async function listen<T>(event: string, callback: EventCallback<T>): Promise<Unlisten> {
  hear();
  const id = await invoke<number>('event.listen', { event });
  let forEvent = listeners.get(event);
  if (!forEvent) listeners.set(event, (forEvent = new Map()));
  forEvent.set(id, callback as EventCallback<unknown>);
  return () => {
    forEvent.delete(id);
    void invoke('event.unlisten', { event, id }).catch(() => undefined);
  };
}

/** Sends an event to every listener, in the page and in the host. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke('event.emit', { event, payload: payload ?? null });
}
