import { HostError, invoke, invokeBytes } from './ipc.ts';

/**
 * The host's HTTP service: requests go out from the host (any origin, headers sent as given),
 * so the page is not bound by its own same-origin rules. The answer is a standard Response
 * whose body is read from the host in chunks.
 */
export interface HostRequestInit {
  method?: string;
  /** Header pairs, sent unchanged and in order. */
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array | null;
  signal?: AbortSignal;
  /** Most redirects to follow; the host's own limit applies when absent. */
  maxRedirections?: number;
  /** Connect time-out in milliseconds. */
  connectTimeout?: number;
}

/** What a host HTTP request answers once the head and the body's first bytes are in. */
interface SentResponse {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  /** The body's handle; null when the first bytes are the whole body. */
  rid: number | null;
}

/** The head, the body's first bytes and whether they are the whole body. */
interface SentAnswer {
  head: SentResponse;
  firstBytes: Uint8Array<ArrayBuffer>;
  ended: boolean;
}

/**
 * Reads the host's answer to a send: the head's JSON text after its length (four bytes,
 * big-endian), then the body's first bytes and one marker byte, 1 when they are the whole body.
 */
function sentAnswer(answer: Uint8Array<ArrayBuffer>): SentAnswer {
  const view = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const headEnd = 4 + view.getUint32(0);
  if (answer.length < headEnd + 1) throw new HostError('the host answered a truncated head');
  const head = JSON.parse(new TextDecoder().decode(answer.subarray(4, headEnd))) as SentResponse;
  return {
    head,
    firstBytes: answer.subarray(headEnd, answer.length - 1),
    ended: answer[answer.length - 1] === 1,
  };
}

export type HttpFetch = (url: string, init?: HostRequestInit) => Promise<Response>;

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function base64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function encodeBody(body: HostRequestInit['body']): string | null {
  if (body == null) return null;
  return base64(typeof body === 'string' ? new TextEncoder().encode(body) : body);
}

function headerPairs(headers: HostRequestInit['headers']): [string, string][] {
  if (!headers) return [];
  return Array.isArray(headers) ? headers : Object.entries(headers);
}

/** A status text the Response constructor takes: tabs, spaces, visible ASCII and octets 0x80-0xFF. */
const REASON_PHRASE = /^[\t\x20-\x7e\x80-\xff]*$/;

/**
 * The response's headers. The host hands each value over as its octets, one character per byte,
 * which is what Headers expects; a line it cannot hold at all (a malformed name, a NUL) is left
 * out, as a browser leaves out a malformed header line.
 */
function responseHeaders(pairs: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of pairs) {
    try {
      headers.append(name, value);
    } catch {
      // not a header line a Response can carry
    }
  }
  return headers;
}

/** A body still arriving: `firstBytes` at once, then the reads of the body's handle `rid`. */
function bodyStream(
  rid: number,
  firstBytes: Uint8Array,
  signal?: AbortSignal,
): ReadableStream<Uint8Array> {
  let done = false;
  let onAbort = () => {};
  const finish = () => {
    done = true;
    signal?.removeEventListener('abort', onAbort);
  };
  const cancelBody = () => {
    if (done) return;
    finish();
    void invoke('http.cancelBody', { rid }).catch(() => undefined);
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      if (firstBytes.length) controller.enqueue(firstBytes);
      // A read may wait on the network for long: the signal ends it without waiting for the host.
      onAbort = () => {
        cancelBody();
        controller.error(abortError(signal!));
      };
      signal?.addEventListener('abort', onAbort, { once: true });
    },
    async pull(controller) {
      // The host answers the chunk followed by one byte: 1 at the end of the body, else 0. An
      // empty chunk that is not the end is read past, or the stream would wait for nothing.
      try {
        for (;;) {
          const answer = await invokeBytes('http.readBody', { rid });
          if (done) return;
          const chunk = answer.subarray(0, answer.length - 1);
          if (chunk.length) controller.enqueue(chunk);
          if (answer[answer.length - 1] === 1) {
            finish();
            controller.close();
            return;
          }
          if (chunk.length) return;
        }
      } catch (error) {
        finish();
        throw error;
      }
    },
    cancel: cancelBody,
  });
}

/** Sends a request through the host. A fired signal cancels it at any stage. */
export const hostFetch: HttpFetch = async (url, init = {}) => {
  const { signal } = init;
  if (signal?.aborted) throw abortError(signal);
  const rid = await invoke<number>('http.fetch', {
    method: init.method ?? 'GET',
    url,
    headers: headerPairs(init.headers),
    body: encodeBody(init.body),
    maxRedirections: init.maxRedirections ?? null,
    connectTimeout: init.connectTimeout ?? null,
  });
  const cancel = () => void invoke('http.cancel', { rid }).catch(() => undefined);
  if (signal?.aborted) {
    cancel();
    throw abortError(signal);
  }
  signal?.addEventListener('abort', cancel, { once: true });
  let sent: SentAnswer;
  try {
    sent = sentAnswer(await invokeBytes('http.send', { rid }));
  } catch (error) {
    if (signal?.aborted) throw abortError(signal);
    throw error instanceof HostError ? error : new HostError(String(error));
  } finally {
    signal?.removeEventListener('abort', cancel);
  }
  const { head } = sent;
  if (signal?.aborted) {
    if (head.rid !== null) void invoke('http.cancelBody', { rid: head.rid }).catch(() => undefined);
    throw abortError(signal);
  }
  const nullBody = head.status === 204 || head.status === 205 || head.status === 304;
  // A body that came whole is handed over as bytes, which a Response reads without a stream.
  const body = nullBody
    ? null
    : head.rid === null
      ? sent.firstBytes
      : bodyStream(head.rid, sent.firstBytes, signal);
  if (!body && head.rid !== null) {
    void invoke('resources.close', { rid: head.rid }).catch(() => undefined);
  }
  let response: Response;
  try {
    response = new Response(body, {
      status: head.status,
      statusText: REASON_PHRASE.test(head.statusText) ? head.statusText : '',
      headers: responseHeaders(head.headers),
    });
  } catch (error) {
    if (body instanceof ReadableStream) void body.cancel();
    throw new HostError(`the response from ${url} cannot be read: ${String(error)}`);
  }
  Object.defineProperty(response, 'url', { value: head.url });
  return response;
};
