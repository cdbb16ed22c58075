import type { HostRequestInit, HttpFetch } from '../../bridge/http.ts';
import { HostError } from '../../bridge/ipc.ts';
import {
  FIXTURE_SITES,
  overrideKey,
  respond,
  type FixtureOverride,
  type FixtureReply,
  type FixtureSite,
} from '../../e2e/fixtures/routes.mjs';
import { DEFAULT_ORIGINS, FIXED_ORIGINS } from '../registry.ts';
import { parseUrl } from '../url.ts';

/**
 * Where the fake serves each fixture site: the engine's own origins for the four sources and the
 * services at fixed addresses, so the engine needs no set-up, and plausible hosts for the others.
 */
export const FIXTURE_ORIGINS: Readonly<Record<FixtureSite, string>> = Object.freeze({
  ...DEFAULT_ORIGINS,
  filedon: 'https://filedon.co',
  ...FIXED_ORIGINS,
  sources: 'https://raw.githubusercontent.com',
  release: 'https://github.com',
});

export interface RecordedRequest {
  url: string;
  method: string;
  /** Header names lower-cased. */
  headers: Record<string, string>;
  body: string | null;
}

export interface FixtureHttp extends HttpFetch {
  readonly origins: Readonly<Record<FixtureSite, string>>;
  /** Every request that reached a site, in order. */
  readonly requests: RecordedRequest[];
  /** Answers one path (query included) of one site with a fixed reply from now on. */
  override(site: FixtureSite, path: string, reply: FixtureOverride): void;
}

function headerRecord(headers: HostRequestInit['headers']): Record<string, string> {
  const pairs = Array.isArray(headers) ? headers : Object.entries(headers ?? {});
  return Object.fromEntries(pairs.map(([name, value]) => [name.toLowerCase(), value]));
}

function bodyText(body: HostRequestInit['body']): string | null {
  if (body == null) return null;
  return typeof body === 'string' ? body : new TextDecoder().decode(body);
}

const NULL_BODY_STATUSES = new Set([204, 205, 304]);

/**
 * The reply's body as the host streams it: a fired signal fails the next read with its reason,
 * and a stalled reply never ends until then.
 */
function replyBody(
  reply: FixtureReply,
  signal: AbortSignal | undefined,
): ReadableStream<Uint8Array> {
  let sent = false;
  return new ReadableStream<Uint8Array>({
    pull(controller) {
      if (signal?.aborted) return controller.error(signal.reason);
      if (!sent) {
        sent = true;
        if (reply.body.length) controller.enqueue(reply.body);
        if (!reply.stall) controller.close();
        return;
      }
      return new Promise<void>((resolve) => {
        signal?.addEventListener(
          'abort',
          () => {
            controller.error(signal.reason);
            resolve();
          },
          { once: true },
        );
      });
    },
  });
}

/**
 * A stand-in for the host's HTTP service that answers from the fixture sites in e2e/fixtures,
 * exactly as the fixture server does, without a network. It admits https addresses on the
 * fixture origins only (anything else fails as the host fails an unreachable address) and
 * honours the request's signal before sending, while waiting and while the body is read.
 *
 *   vi.mock('../bridge/http.ts', () => ({ hostFetch: vi.fn() }));
 *   const http = fixtureHttp();
 *   vi.mocked(hostFetch).mockImplementation(http);
 */
export function fixtureHttp(
  options: { origins?: Partial<Record<FixtureSite, string>> } = {},
): FixtureHttp {
  const origins = { ...FIXTURE_ORIGINS, ...options.origins };
  const sites = new Map(FIXTURE_SITES.map((site) => [new URL(origins[site]).origin, site]));
  const overrides = new Map<string, FixtureOverride>();
  const requests: RecordedRequest[] = [];

  const fetch: HttpFetch = async (url, init = {}) => {
    const { signal } = init;
    signal?.throwIfAborted();
    const target = parseUrl(url);
    if (target?.protocol !== 'https:') throw new HostError(`address not allowed: ${url}`);
    const site = sites.get(target.origin);
    if (!site) throw new HostError(`could not resolve host: ${target.host}`);
    const method = init.method ?? 'GET';
    const body = bodyText(init.body);
    requests.push({ url, method, headers: headerRecord(init.headers), body });
    await Promise.resolve();
    signal?.throwIfAborted();
    const path = target.pathname + target.search;
    const reply = respond({ site, method, path, body: body ?? '' }, { origins, overrides });
    const withBody = method !== 'HEAD' && !NULL_BODY_STATUSES.has(reply.status);
    return new Response(withBody ? replyBody(reply, signal) : null, {
      status: reply.status,
      headers: reply.headers,
    });
  };

  return Object.assign(fetch, {
    origins,
    requests,
    override: (site: FixtureSite, path: string, reply: FixtureOverride) => {
      overrides.set(overrideKey(site, path), reply);
    },
  });
}
