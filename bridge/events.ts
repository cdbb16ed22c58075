import { invoke } from './ipc.ts';

/** The host delivers events by calling this function on the top document's window. */
const DISPATCH_HOOK = '__sorvaniDispatch';

export type EventCallback<T> = (payload: T) => void;
export type Unlisten = () => void;

const listeners = new Map<string, Map<number, EventCallback<unknown>>>();

function dispatch(event: string, payload: unknown): void {
  for (const callback of listeners.get(event)?.values() ?? []) callback(payload);
}

function installHook(): void {
  const target = window as unknown as Record<string, unknown>;
  if (target[DISPATCH_HOOK] !== dispatch) target[DISPATCH_HOOK] = dispatch;
}

/** Listens for a host event; the answer stops listening. */
export async function listen<T>(event: string, callback: EventCallback<T>): Promise<Unlisten> {
  installHook();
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
