import { QueryClient } from '@tanstack/react-query';
import { refreshSourceRegistry } from './registry.ts';

/** Wait before repeat k + 1 of a failed run: 1 s, 2 s, 4 s, … at most 30 s. */
export function retryDelay(repeatsMade: number): number {
  return Math.min(1000 * 2 ** repeatsMade, 30_000);
}

/** The interface's one query cache. Every query takes these defaults unless it sets its own. */
export function createQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retryDelay } } });
}

/**
 * Takes over the published source origins. When any origin changed, every cached query is marked
 * stale and those in use run again, against the new origins.
 */
export async function refreshSourcesAndInvalidate(client: QueryClient): Promise<void> {
  if (await refreshSourceRegistry()) await client.invalidateQueries();
}
