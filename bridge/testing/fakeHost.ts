import { vi } from 'vitest';
import { COMMAND_ORIGIN, type CommandArgs } from '../ipc.ts';
import { notAllowed } from './hostTexts.mjs';

/** What a command answers: a JSON result, raw bytes, or a failure's text (a 400 answer). */
export type HostAnswer = { json: unknown } | { bytes: ArrayLike<number> } | { failure: string };

export type CommandHandler = (args: CommandArgs) => HostAnswer | Promise<HostAnswer>;

export interface SentCommand {
  command: string;
  args: CommandArgs;
}

export interface FakeHost {
  /** Every command the page sent, in order, as the host parsed it. */
  readonly sent: SentCommand[];
  /** The names of the commands sent, in order. */
  commands(): string[];
}

const JSON_TYPE = { 'Content-Type': 'application/json' };

function answerResponse(answer: HostAnswer): Response {
  if ('failure' in answer) {
    return new Response(JSON.stringify(answer.failure), { status: 400, headers: JSON_TYPE });
  }
  if ('bytes' in answer) {
    return new Response(Uint8Array.from(answer.bytes), {
      headers: { 'Content-Type': 'application/octet-stream' },
    });
  }
  return new Response(JSON.stringify(answer.json), { headers: JSON_TYPE });
}

/**
 * Stands in for the host behind the command scheme by replacing the page's fetch: each command
 * is answered by its handler the way the host answers it, and a command without one fails with
 * the host's text for a command it does not know or the permission table does not grant. Undo
 * with vi.unstubAllGlobals().
 */
export function fakeHost(handlers: Record<string, CommandHandler>): FakeHost {
  const sent: SentCommand[] = [];
  vi.stubGlobal('fetch', async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const prefix = `${COMMAND_ORIGIN}/`;
    if (!url.startsWith(prefix) || init.method !== 'POST' || typeof init.body !== 'string') {
      throw new TypeError(`not a command call: ${init.method} ${url}`);
    }
    const command = decodeURIComponent(url.slice(prefix.length));
    const args = JSON.parse(init.body) as CommandArgs;
    sent.push({ command, args });
    const handler = handlers[command];
    return answerResponse(handler ? await handler(args) : { failure: notAllowed(command) });
  });
  return { sent, commands: () => sent.map((call) => call.command) };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
}

/** A promise settled from outside, for a host answer that comes later. */
export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((settle) => (resolve = settle));
  return { promise, resolve };
}
