/**
 * What a screen shows of one query, decided in one place so that every screen checks the same
 * states in the same order: data first, whatever state the last run left.
 */

/** The parts of a query's state that decide what is shown. */
export interface QueryView<T> {
  status: 'pending' | 'error' | 'success';
  data: T | undefined;
  error: Error | null;
  isFetching: boolean;
}

export type QueryShow<T> =
  /** No result yet and no failure: the skeleton. */
  | { state: 'loading' }
  /** The first load failed: the error box with its retry. */
  | { state: 'failed'; error: Error }
  /** A result to show; `refreshFailed` when a later run failed while it stayed shown. */
  | { state: 'ready'; data: T; refreshFailed: boolean };

export function queryShow<T>(query: QueryView<T>): QueryShow<T> {
  // A query's result is never undefined, so a defined value is a result even when a later run
  // failed: the cache keeps the last result beside the error.
  if (query.data !== undefined) {
    return { state: 'ready', data: query.data, refreshFailed: query.status === 'error' };
  }
  if (query.status === 'error' && query.error) return { state: 'failed', error: query.error };
  return { state: 'loading' };
}
