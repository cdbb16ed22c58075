import { hostFetch } from '../bridge/http.ts';
import { ApiError, blockedError } from './apiError.ts';
import { CHALLENGE_STATUSES, isChallenge } from './challenge.ts';
import { mangaListingOrigin, mangaSiteOrigin } from './registry.ts';
import { siteOfAddress } from './sites.ts';
import { parseUrl } from './url.ts';

/** The user agent every source request carries unless the caller names its own. */
export const SOURCE_USER_AGENT =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/136.0.0.0 Safari/537.36';

/** Bound on one whole exchange, from sending the request to the end of its body. */
export const REQUEST_TIMEOUT_MS = 20_000;

/** Largest body the engine reads; a larger one is refused before it fills the memory. */
export const MAX_BODY_BYTES = 16 * 1024 * 1024;

/** How much of an error page is read to tell a browser check; a check page is far smaller. */
const CHALLENGE_READ_BYTES = 64 * 1024;

/** What the messages call a source: the manga site is "komik", every other source "anime". */
type SourceWord = 'anime' | 'komik';

/** The word for the source a request went to, by the origin of its address. */
function sourceWordOf(url: string): SourceWord {
  const origin = parseUrl(url)?.origin;
  return origin === mangaSiteOrigin() || origin === mangaListingOrigin() ? 'komik' : 'anime';
}

const noAnswer = (word: SourceWord) => `Sumber ${word} tidak merespons. Coba lagi nanti.`;
const noConnection = (word: SourceWord) =>
  `Tidak dapat terhubung ke sumber ${word}. Periksa koneksi internet.`;
const errorStatus = (word: SourceWord, status: number) =>
  `Sumber ${word} mengembalikan error (${status}).`;
const emptyPage = (word: SourceWord) => `Sumber ${word} mengembalikan halaman kosong.`;
const JSON_INVALID = 'Respons bukan JSON yang valid.';
const formJsonInvalid = (word: SourceWord) => `Respons sumber ${word} bukan JSON yang valid.`;

export interface SourceRequestInit {
  /** GET when absent. */
  method?: string;
  /** Sent after the engine's own `User-Agent`; a header of the same name replaces it. */
  headers?: Record<string, string>;
  body?: string;
  signal?: AbortSignal;
}

export type FormFields = Record<string, string> | [string, string][];

/** The time budget of one exchange, joined with the caller's cancellation. */
interface Budget {
  readonly signal: AbortSignal;
  readonly timedOut: () => boolean;
  readonly end: () => void;
}

function startBudget(caller: AbortSignal | undefined): Budget {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort(new DOMException('Source request timed out.', 'TimeoutError'));
  }, REQUEST_TIMEOUT_MS);
  const onCallerAbort = () => controller.abort(caller?.reason);
  caller?.addEventListener('abort', onCallerAbort, { once: true });
  return {
    signal: controller.signal,
    timedOut: () => timedOut,
    end: () => {
      clearTimeout(timer);
      caller?.removeEventListener('abort', onCallerAbort);
    },
  };
}

/** A cancelled caller gets its own failure back; everyone else gets `otherwise`. */
function unlessCancelled(
  error: unknown,
  caller: AbortSignal | undefined,
  otherwise: () => ApiError,
): unknown {
  return caller?.aborted ? error : otherwise();
}

function requestHeaders(extra: Record<string, string> = {}): [string, string][] {
  const byName = new Map<string, [string, string]>([
    ['user-agent', ['User-Agent', SOURCE_USER_AGENT]],
  ]);
  for (const [name, value] of Object.entries(extra)) byName.set(name.toLowerCase(), [name, value]);
  return [...byName.values()];
}

async function send(url: string, init: SourceRequestInit): Promise<[Response, Budget]> {
  const { signal } = init;
  signal?.throwIfAborted();
  const budget = startBudget(signal);
  let response: Response;
  try {
    response = await hostFetch(url, {
      method: init.method ?? 'GET',
      headers: requestHeaders(init.headers),
      body: init.body ?? null,
      signal: budget.signal,
    });
  } catch (error) {
    budget.end();
    throw unlessCancelled(error, signal, () => {
      const word = sourceWordOf(url);
      return requestError(budget.timedOut() ? noAnswer(word) : noConnection(word));
    });
  }
  if (!response.ok) throw await statusFailure(url, response, budget, signal);
  return [response, budget];
}

/**
 * The failure of a non-2xx answer: a browser check in front of one of the sites, or else the
 * status error. The start of the body is read only when the status is one a check answers with.
 */
async function statusFailure(
  url: string,
  response: Response,
  budget: Budget,
  caller: AbortSignal | undefined,
): Promise<unknown> {
  const site = siteOfAddress(url);
  const { status, headers } = response;
  if (site && CHALLENGE_STATUSES.has(status)) {
    let text = '';
    try {
      text = await readText(response, budget, CHALLENGE_READ_BYTES);
    } catch (error) {
      if (caller?.aborted) return error;
    }
    if (isChallenge({ status, headers, text })) return blockedError(site, url, status);
  } else {
    budget.end();
    void response.body?.cancel().catch(() => undefined);
  }
  return requestError(errorStatus(sourceWordOf(url), status), status);
}

/** A failure of the exchange itself, before any page could be read. */
function requestError(message: string, status?: number): ApiError {
  return new ApiError(message, status, { stage: 'request' });
}

function tooLarge(): RangeError {
  return new RangeError(`The body exceeds ${MAX_BODY_BYTES} bytes.`);
}

/**
 * Reads the whole body as UTF-8; a fired budget stops the read with the budget's reason. A body
 * that announces or reaches more than `MAX_BODY_BYTES` is cancelled and fails the read. With a
 * `prefix` length, only that many bytes are read, and the rest is cancelled.
 */
async function readText(response: Response, budget: Budget, prefix?: number): Promise<string> {
  const { signal } = budget;
  try {
    signal.throwIfAborted();
    const reader = response.body?.getReader();
    if (!reader) return '';
    if (prefix === undefined && Number(response.headers.get('Content-Length')) > MAX_BODY_BYTES) {
      void reader.cancel().catch(() => undefined);
      throw tooLarge();
    }
    const stop = () => void reader.cancel(signal.reason).catch(() => undefined);
    signal.addEventListener('abort', stop, { once: true });
    const decoder = new TextDecoder();
    let text = '';
    let bytes = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        signal.throwIfAborted();
        if (done) return text + decoder.decode();
        bytes += value.byteLength;
        if (prefix !== undefined && bytes >= prefix) {
          void reader.cancel().catch(() => undefined);
          return text + decoder.decode(value);
        }
        if (bytes > MAX_BODY_BYTES) {
          void reader.cancel().catch(() => undefined);
          throw tooLarge();
        }
        text += decoder.decode(value, { stream: true });
      }
    } finally {
      signal.removeEventListener('abort', stop);
    }
  } finally {
    budget.end();
  }
}

/**
 * Sends one request to a source and answers its response once the status is known to be 2xx.
 * The body is left unread; the same 20-second budget keeps running while it is read.
 */
export async function fetchSource(url: string, init: SourceRequestInit = {}): Promise<Response> {
  const [response] = await send(url, init);
  return response;
}

/**
 * Parses a page the way the web view parses HTML. The page's own address becomes the document's
 * base, ahead of any base element the page brings, so every relative address in it resolves
 * against the page it came from rather than against the application.
 */
export function parseDocument(text: string, address: string): Document {
  const document = new DOMParser().parseFromString(text, 'text/html');
  const base = document.createElement('base');
  base.setAttribute('href', address);
  document.head.prepend(base);
  return document;
}

/** Fetches a page and parses it the way the web view parses HTML. */
export async function fetchDocument(url: string, signal?: AbortSignal): Promise<Document> {
  const [response, budget] = await send(url, { signal });
  let text: string;
  try {
    text = await readText(response, budget);
  } catch (error) {
    throw unlessCancelled(error, signal, () => requestError(noAnswer(sourceWordOf(url))));
  }
  if (text.trim() === '') throw requestError(emptyPage(sourceWordOf(url)));
  return parseDocument(text, url);
}

async function readJson(
  response: Response,
  budget: Budget,
  signal: AbortSignal | undefined,
  message: string,
): Promise<unknown> {
  try {
    return JSON.parse(await readText(response, budget)) as unknown;
  } catch (error) {
    throw unlessCancelled(error, signal, () => requestError(message));
  }
}

/** Fetches a JSON document with extra request headers. */
export async function fetchJson(
  url: string,
  headers: Record<string, string> = {},
  signal?: AbortSignal,
): Promise<unknown> {
  const [response, budget] = await send(url, { headers, signal });
  return readJson(response, budget, signal, JSON_INVALID);
}

/** Posts form fields, in their order, the way the site's own pages do, and reads a JSON answer. */
export async function postForm(
  endpoint: string,
  fields: FormFields,
  referer: string,
  signal?: AbortSignal,
): Promise<unknown> {
  const headers: Record<string, string> = {
    'Content-Type': 'application/x-www-form-urlencoded; charset=UTF-8',
  };
  const origin = parseUrl(endpoint)?.origin;
  if (origin) headers.Origin = origin;
  headers.Referer = referer;
  const body = new URLSearchParams(fields).toString();
  const [response, budget] = await send(endpoint, { method: 'POST', headers, body, signal });
  return readJson(response, budget, signal, formJsonInvalid(sourceWordOf(endpoint)));
}
