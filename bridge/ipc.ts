/**
 * The page's one door to the host. The host's page script offers the top document of the
 * embedded interface `window.__sorvaniCall(command, argsJson)`; its promise answers the reply as
 * one text whose first character says what follows: "j" and the JSON result, "b" and raw bytes
 * in base64, "e" and the failure's text as a JSON string, "u" and why the call did not reach
 * the host.
 */
export const CALL_HOOK = '__sorvaniCall';

/** The host's call function: the command and its arguments' JSON text, to the reply's text. */
export type HostCall = (command: string, args: string) => Promise<string>;

/**
 * Takes one of the functions the host's page script offers off the window. Reading it takes it
 * there, so that neither a frame nor a later script finds it, nor can put another in its place.
 * Where it stays on the window (a copy of the bridge that a driver loads later, or tests that
 * stand in for the host) the answer is undefined: its user then reads it with `fromWindow` each
 * time.
 */
export function takeFromWindow<T>(name: string): T | undefined {
  const found = fromWindow<T>(name);
  return Object.hasOwn(window, name) ? undefined : found;
}

/** The host's function `name` as the window holds it now. */
export function fromWindow<T>(name: string): T | undefined {
  return (window as unknown as Record<string, T | undefined>)[name];
}

/** The call function, taken as this module loads, before the interface makes any frame. */
const taken = takeFromWindow<HostCall>(CALL_HOOK);

declare global {
  interface Uint8ArrayConstructor {
    fromBase64(text: string): Uint8Array<ArrayBuffer>;
  }
}

export type CommandArgs = Record<string, unknown>;

/** A failed host call; `message` is the host's error text, unchanged. */
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HostError';
  }
}

/** The reply of a command that succeeded, still in its page text. */
type Answer = { kind: 'j' | 'b'; text: string };

async function call(command: string, args: CommandArgs): Promise<Answer> {
  const hostCall = taken ?? fromWindow<HostCall>(CALL_HOOK);
  let reply: string;
  try {
    if (!hostCall) throw new Error('the page has no way to the host');
    reply = await hostCall(command, JSON.stringify(args));
  } catch (error) {
    throw new HostError(`host unreachable for ${command}: ${String(error)}`);
  }
  const kind = reply.charAt(0);
  const text = reply.slice(1);
  if (kind === 'j' || kind === 'b') return { kind, text };
  if (kind === 'e') throw new HostError(JSON.parse(text) as string);
  throw new HostError(`host unreachable for ${command}: ${text}`);
}

/** Runs a host command and answers its JSON result. */
export async function invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  const answer = await call(command, args);
  if (answer.kind !== 'j') throw new HostError(`${command} answered bytes, not JSON`);
  return JSON.parse(answer.text) as T;
}

/** Runs a host command whose result is raw bytes. */
export async function invokeBytes(
  command: string,
  args: CommandArgs = {},
): Promise<Uint8Array<ArrayBuffer>> {
  const answer = await call(command, args);
  if (answer.kind !== 'b') throw new HostError(`${command} answered JSON, not bytes`);
  return Uint8Array.fromBase64(answer.text);
}
