/**
 * The page's one door to the host. Every command travels as a POST to the host's command
 * scheme, named in the path, with one JSON argument object as the body. The host answers a
 * JSON result, raw bytes (content type application/octet-stream) or, with a non-2xx status,
 * the failure's text as a JSON string.
 */
export const COMMAND_ORIGIN = 'sorvani-ipc://localhost';

export type CommandArgs = Record<string, unknown>;

/** A failed host call; `message` is the host's error text, unchanged. */
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HostError';
  }
}

async function errorText(response: Response): Promise<string> {
  const text = await response.text();
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'string' ? value : text;
  } catch {
    return text;
  }
}

async function post(command: string, args: CommandArgs): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(`${COMMAND_ORIGIN}/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
  } catch (error) {
    throw new HostError(`host unreachable for ${command}: ${String(error)}`);
  }
  if (!response.ok) throw new HostError(await errorText(response));
  return response;
}

/** Runs a host command and answers its JSON result. */
export async function invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  const response = await post(command, args);
  return (await response.json()) as T;
}

/** Runs a host command whose result is raw bytes. */
export async function invokeBytes(command: string, args: CommandArgs = {}): Promise<Uint8Array> {
  const response = await post(command, args);
  return new Uint8Array(await response.arrayBuffer());
}
