import { useSyncExternalStore } from 'react';
import { currentLibrary, librarySaveError, subscribeLibrary } from './store.ts';
import type { LibraryState } from './types.ts';

/** The current library; the component renders again after every commit that changes it. */
export function useLibrary(): LibraryState {
  return useSyncExternalStore(subscribeLibrary, currentLibrary);
}

/** The text of the last failed library write, or null while the library is saved. */
export function useLibrarySaveError(): string | null {
  return useSyncExternalStore(subscribeLibrary, librarySaveError);
}
