/**
 * Shared set-up of the engine's tests. A test file mocks the host's HTTP service itself
 * (`vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }))`) and then calls
 * `serveFixtureSites()`, which answers every request from the fixture sites afresh per test.
 */
import { hostFetch } from '../../bridge/http.ts';
import { respond, type FixtureSite } from '../../e2e/fixtures/routes.mjs';
import { ApiError } from '../apiError.ts';
import { parseDocument } from '../fetch.ts';
import { FIXTURE_ORIGINS, fixtureHttp, type FixtureHttp } from './fixtureHttp.ts';

export function serveFixtureSites(): { readonly http: FixtureHttp } {
  const sites = { http: fixtureHttp() };
  beforeEach(() => {
    sites.http = fixtureHttp();
    vi.mocked(hostFetch).mockReset();
    vi.mocked(hostFetch).mockImplementation(sites.http);
  });
  return sites;
}

/**
 * A document parsed from markup the way the fetch layer parses pages, as if fetched from
 * `address` (the primary site's home page unless given).
 */
export function documentOf(markup: string, address = `${FIXTURE_ORIGINS.otakudesu}/`): Document {
  return parseDocument(markup, address);
}

/** A fixture site's page as its text, as the fixture server serves it. */
export function fixturePage(site: FixtureSite, path: string): string {
  const reply = respond({ site, method: 'GET', path }, { origins: { ...FIXTURE_ORIGINS } });
  expect(reply.status).toBe(200);
  return new TextDecoder().decode(reply.body);
}

/** The failure of an operation that must fail with an `ApiError`. */
export async function apiFailure(operation: Promise<unknown>): Promise<ApiError> {
  const error = await operation.then(
    () => new Error('expected a failure'),
    (reason: unknown) => reason,
  );
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}

/** `[message, status]` of an operation's `ApiError`. */
export async function failureOf(
  operation: Promise<unknown>,
): Promise<[string, number | undefined]> {
  const error = await apiFailure(operation);
  return [error.message, error.status];
}
