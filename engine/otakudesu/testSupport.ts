/**
 * Shared set-up of the site's tests. A test file mocks the host's HTTP service itself
 * (`vi.mock('../../bridge/http.ts', () => ({ hostFetch: vi.fn() }))`) and then calls
 * `serveFixtureSites()`, which answers every request from the fixture sites afresh per test.
 */
import { hostFetch } from '../../bridge/http.ts';
import { ApiError } from '../apiError.ts';
import { FIXTURE_ORIGINS, fixtureHttp, type FixtureHttp } from '../testing/fixtureHttp.ts';

export const SITE = FIXTURE_ORIGINS.otakudesu;
export const FILEDON = FIXTURE_ORIGINS.filedon;
export const NONCE = '7c1f0e9a3b';
export const NONCE_ACTION = 'aa1208d27f29ca340c92c66d1926f13f';
export const SERVER_ACTION = '2a3505c93b0035d3f455df82bf976b84';

export function serveFixtureSites(): { readonly http: FixtureHttp } {
  const sites = { http: fixtureHttp() };
  beforeEach(() => {
    sites.http = fixtureHttp();
    vi.mocked(hostFetch).mockReset();
    vi.mocked(hostFetch).mockImplementation(sites.http);
  });
  return sites;
}

/** A document parsed from markup the way the fetch layer parses pages. */
export function documentOf(markup: string): Document {
  return new DOMParser().parseFromString(markup, 'text/html');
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
