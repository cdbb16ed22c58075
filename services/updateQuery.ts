import { queryOptions } from '@tanstack/react-query';
import { checkAppUpdate } from './updateChecker.ts';

/**
 * The one update check of a run: its result never goes stale and a failure stays a failure
 * (no retry, no refetch on focus); only an explicit refetch checks again.
 */
export const updateQuery = queryOptions({
  queryKey: ['app-update'],
  queryFn: () => checkAppUpdate(),
  staleTime: Infinity,
  retry: false,
  refetchOnWindowFocus: false,
});
