import { vi } from 'vitest';
import { EVENTS_HOOK } from '../events.ts';
import { CALL_HOOK, type CommandArgs } from '../ipc.ts';
import { notAllowed } from './hostTexts.mjs';

/** What a command answers: a JSON result, raw bytes, or a failure's text. */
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
  /** Sends a host event to the page's receivers, as the host delivers one. */
  emit(event: string, payload: unknown): void;
}

type Receiver = (event: string, payload: unknown) => void;

/** The answer as the host's page text. */
export function pageText(answer: HostAnswer): string {
  if ('failure' in answer) return `e${JSON.stringify(answer.failure)}`;
  if ('bytes' in answer) return `b${Buffer.from(Uint8Array.from(answer.bytes)).toString('base64')}`;
  return `j${JSON.stringify(answer.json)}`;
}

/**
 * Stands in for the host behind the page's call and event functions: each command is answered by
 * its handler the way the host answers it, and a command without one fails with the host's text
 * for a command it does not know or the permission table does not grant. Undo with
 * vi.unstubAllGlobals().
 */
export function fakeHost(handlers: Record<string, CommandHandler>): FakeHost {
  const sent: SentCommand[] = [];
  const receivers: Receiver[] = [];
  vi.stubGlobal(EVENTS_HOOK, (receiver: Receiver) => receivers.push(receiver));
  vi.stubGlobal(CALL_HOOK, async (command: string, argsText: string) => {
    const args = JSON.parse(argsText) as CommandArgs;
    sent.push({ command, args });
    const handler = handlers[command];
    return pageText(handler ? await handler(args) : { failure: notAllowed(command) });
  });
  return {
    sent,
    commands: () => sent.map((call) => call.command),
    emit: (event, payload) => receivers.forEach((receiver) => receiver(event, payload)),
  };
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
