import { QueryClient } from '@tanstack/react-query';
import { siteFailureOf } from './apiError.ts';
import { refreshSourceRegistry } from './registry.ts';

/** Wait before repeat k + 1 of a failed run: 1 s, 2 s, 4 s, … at most 30 s. */
export function retryDelay(repeatsMade: number): number {
  return Math.min(1000 * 2 ** repeatsMade, 30_000);
}

/**
 * The interface's one query cache. Every query takes these defaults unless it sets its own; the
 * library's own defaults do the rest and are relied on: one shared entry and run per key, three
 * repeats that wait while the window is hidden or the network is down, cancellation of a run
 * whose last asker left, removal 5 minutes after the last asker left, and a new run of stale
 * entries in use when the window shows again or the network comes back.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: retryFailure, retryDelay } } });
}

/** Repeats made after a failed run, at most. */
const REPEATS = 3;

/**
 * Whether a failed run is repeated: up to three times, except when the site changed or asks for a
 * browser check, which no repeat within seconds mends.
 */
export function retryFailure(repeatsMade: number, error: unknown): boolean {
  return repeatsMade < REPEATS && siteFailureOf(error) === null;
}

/**
 * Takes over the published source origins. When any origin changed, every cached query is marked
 * stale and those in use run again, against the new origins.
 */
export async function refreshSourcesAndInvalidate(client: QueryClient): Promise<void> {
  if (await refreshSourceRegistry()) await client.invalidateQueries();
}
