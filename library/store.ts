import { mergeLibraries } from './merge.ts';
import { DEFAULT_LIBRARY, type LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

export const LIBRARY_STORAGE_KEY = 'tayora:library';
/** Where a stored library that could not be read is kept, so the next commit cannot erase it. */
export const REJECTED_LIBRARY_STORAGE_KEY = 'tayora:library-rejected';

export const LIBRARY_SAVE_FAILED_MESSAGE =
  'Perpustakaan tidak dapat disimpan. Ruang penyimpanan mungkin penuh.';

let current: LibraryState = DEFAULT_LIBRARY;
let saveError: string | null = null;
let rejectedHeld = false;
const listeners = new Set<() => void>();

/** The current library. It never changes afterwards: a change replaces it whole. */
export function currentLibrary(): LibraryState {
  return current;
}

/**
 * Why the last commit could not be written to storage, as a text for the user, or null when it
 * was written. Read it again whenever a library listener is called.
 */
export function librarySaveError(): string | null {
  return saveError;
}

/**
 * Calls `listener` (with no arguments) after every commit, in the order of subscription; the
 * same listener subscribed twice is called once. Gives the operation that removes it.
 */
export function subscribeLibrary(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function readStoredLibrary(): LibraryState {
  let text: string | null;
  try {
    text = localStorage.getItem(LIBRARY_STORAGE_KEY);
  } catch {
    return DEFAULT_LIBRARY;
  }
  if (text === null) return DEFAULT_LIBRARY;
  let library: LibraryState | null;
  try {
    library = validateLibrary(JSON.parse(text));
  } catch {
    library = null;
  }
  if (library) return library;
  keepRejected(text);
  return DEFAULT_LIBRARY;
}

/**
 * Keeps an unreadable stored library (a newer format, a damaged write) aside before the next
 * commit replaces it, so a user's library is never erased by merely starting the program. The
 * text stays in place until a commit, so every start finds it again: a copy that already holds it
 * is left alone, and a different unreadable library replaces an older copy.
 */
function keepRejected(text: string): void {
  try {
    if (localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY) === text) return;
    localStorage.setItem(REJECTED_LIBRARY_STORAGE_KEY, text);
  } catch {
    // Storage that cannot take the copy cannot take the next commit either, so nothing is lost.
  }
}

function readRejectedHeld(): boolean {
  try {
    return localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY) !== null;
  } catch {
    return false;
  }
}

/**
 * Makes the stored library current: an absent, unreadable or invalid stored value gives the
 * empty library. An unreadable stored text is first copied aside under
 * `REJECTED_LIBRARY_STORAGE_KEY`.
 */
export function loadLibrary(): void {
  current = readStoredLibrary();
  saveError = null;
  rejectedHeld = readRejectedHeld();
}

/** Whether an unreadable library of an earlier start is still kept aside. */
export function hasRejectedLibrary(): boolean {
  return rejectedHeld;
}

/** The text of the unreadable library kept aside, or null when there is none. */
export function rejectedLibraryText(): string | null {
  try {
    return localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY);
  } catch {
    return null;
  }
}

function write(library: LibraryState): boolean {
  try {
    localStorage.setItem(LIBRARY_STORAGE_KEY, JSON.stringify(library));
    saveError = null;
    return true;
  } catch {
    saveError = LIBRARY_SAVE_FAILED_MESSAGE;
    return false;
  }
}

function notify(): void {
  for (const listener of listeners) listener();
}

/**
 * Drops the unreadable library kept aside. The current library is written first, so the
 * unreadable text is gone from the library's own key too and the next start does not keep it
 * again; when that write fails, the copy stays.
 */
export function discardRejectedLibrary(): void {
  if (write(current)) {
    try {
      localStorage.removeItem(REJECTED_LIBRARY_STORAGE_KEY);
      rejectedHeld = false;
    } catch {
      // Storage that cannot be reached keeps the copy until a later attempt.
    }
  }
  notify();
}

/**
 * Makes `next` current, writes its compact JSON text to storage and calls every listener.
 *
 * A write that fails (storage full or unavailable) does not undo the change: `next` stays
 * current so the screens show what the user did, and the backup export still carries it. The
 * failure is kept as `librarySaveError` for the screens to show until a later commit is written;
 * every commit writes the whole library, so that commit also saves everything the failed ones
 * held.
 */
export function commitLibrary(next: LibraryState): void {
  current = next;
  write(next);
  notify();
}

/** The current library as JSON text indented by two spaces, as a backup file holds it. */
export function exportLibraryText(): string {
  return JSON.stringify(current, null, 2);
}

/** Commits the merge of the current library with `incoming`. */
export function mergeIntoLibrary(incoming: LibraryState): void {
  commitLibrary(mergeLibraries(current, incoming));
}
