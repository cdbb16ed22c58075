import { queryOptions } from '@tanstack/react-query';
import { checkAppUpdate } from './updateChecker.ts';

/**
 * The one update check of a run. The query runs by itself only until it has its first result,
 * success or failure: after that it counts as disabled, so invalidating the cache, refetching the
 * queries in use (pull to refresh), refocusing the window or mounting another observer leave the
 * result alone, and only an explicit `refetch()` checks again. A run in flight is shared by every
 * asker. The result is kept for the whole run, even while nothing observes it.
 */
export const updateQuery = queryOptions({
  queryKey: ['app-update'],
  queryFn: () => checkAppUpdate(),
  enabled: (query) => !query.isFetched(),
  staleTime: Infinity,
  gcTime: Infinity,
  retry: false,
  refetchOnWindowFocus: false,
});
