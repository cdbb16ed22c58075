import type { LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

/**
 * The local-storage key under which earlier versions kept the whole library as one JSON text.
 * The database takes it over at the first start that can; until then, and whenever the database
 * cannot be used, the library is kept here as before.
 */
export const LIBRARY_STORAGE_KEY = 'tayora:library';
/** Where a stored library that could not be read is kept, so that nothing erases it. */
export const REJECTED_LIBRARY_STORAGE_KEY = 'tayora:library-rejected';

export type LocalLibrary =
  | { kind: 'absent' }
  | { kind: 'unreadable'; text: string }
  | { kind: 'valid'; library: LibraryState };

/** The library under the local key; storage that cannot be reached holds none. */
export function readLocalLibrary(): LocalLibrary {
  let text: string | null;
  try {
    text = localStorage.getItem(LIBRARY_STORAGE_KEY);
  } catch {
    return { kind: 'absent' };
  }
  if (text === null) return { kind: 'absent' };
  let library: LibraryState | null;
  try {
    library = validateLibrary(JSON.parse(text));
  } catch {
    library = null;
  }
  return library ? { kind: 'valid', library } : { kind: 'unreadable', text };
}

/**
 * Keeps an unreadable stored library (a newer format, a damaged write) aside before a write under
 * the local key can replace it, so a user's library is never erased by merely starting the
 * program. The text stays in place until it is discarded or replaced, so every start finds it
 * again: a copy that already holds it is left alone, and a different unreadable library replaces
 * an older copy.
 */
export function keepRejected(text: string): void {
  try {
    if (localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY) === text) return;
    localStorage.setItem(REJECTED_LIBRARY_STORAGE_KEY, text);
  } catch {
    // Storage that cannot take the copy cannot take a write of the library either.
  }
}

export function readRejectedHeld(): boolean {
  try {
    return localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY) !== null;
  } catch {
    return false;
  }
}

/** The text of the unreadable library kept aside, or null when there is none. */
export function rejectedLibraryText(): string | null {
  try {
    return localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** Writes the whole library's compact JSON text under the local key; false when refused. */
export function writeLocalLibrary(library: LibraryState): boolean {
  try {
    localStorage.setItem(LIBRARY_STORAGE_KEY, JSON.stringify(library));
    return true;
  } catch {
    return false;
  }
}

/** Removes a local key; false when storage could not be reached. */
export function removeLocalKey(key: string): boolean {
  try {
    localStorage.removeItem(key);
    return true;
  } catch {
    return false;
  }
}
