import type { Query } from '@tanstack/react-query';

/**
 * Observer options of a background reader: a service that keeps a query in use although no
 * screen shows it. Such an observer reads on its own schedule only: its first load and its
 * refetch interval. Mounting another one, the window showing again or the network coming back
 * reads nothing for it, and a pull to refresh passes its queries by. A screen that shows the
 * same query still refreshes it through its own observer.
 */
export const BACKGROUND_OBSERVER = {
  refetchOnMount: false,
  refetchOnWindowFocus: false,
  refetchOnReconnect: false,
} as const;

/**
 * Whether a shown screen uses `query`: some observer of it follows the window, which a
 * background reader never does.
 */
export function isShownQuery(query: Query): boolean {
  return query.observers.some(
    (observer) =>
      observer.options.refetchOnWindowFocus !== BACKGROUND_OBSERVER.refetchOnWindowFocus,
  );
}
