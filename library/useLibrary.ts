import { useSyncExternalStore } from 'react';
import { useSyncExternalStoreWithSelector } from 'use-sync-external-store/with-selector';
import {
  currentLibrary,
  hasRejectedLibrary,
  librarySaveError,
  subscribeLibrary,
  subscribeLibrarySaveError,
} from './store.ts';
import type { LibraryState } from './types.ts';

const whole = (library: LibraryState): LibraryState => library;

/**
 * The current library, or the slice of it that `select` picks. The component renders again only
 * when that slice changes by `isEqual` (identity by default), so a screen that reads its
 * favorites is left alone by a progress save. A mutation replaces only the parts it changes, so
 * selecting a part of the state (`(l) => l.history`) is stable by identity; a selector that builds
 * a new value every time needs an `isEqual` that compares its contents.
 */
export function useLibrary(): LibraryState;
export function useLibrary<T>(
  select: (library: LibraryState) => T,
  isEqual?: (a: T, b: T) => boolean,
): T;
export function useLibrary<T>(
  select: (library: LibraryState) => T = whole as (library: LibraryState) => T,
  isEqual?: (a: T, b: T) => boolean,
): T {
  return useSyncExternalStoreWithSelector(
    subscribeLibrary,
    currentLibrary,
    currentLibrary,
    select,
    isEqual,
  );
}

/** The text of the last failed library write, or null while the library is saved. */
export function useLibrarySaveError(): string | null {
  return useSyncExternalStore(subscribeLibrarySaveError, librarySaveError);
}

/** Whether an unreadable library of an earlier start is kept aside for the user to save. */
export function useRejectedLibrary(): boolean {
  return useSyncExternalStore(subscribeLibrary, hasRejectedLibrary);
}
