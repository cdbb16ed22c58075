import {
  LIBRARY_STORAGE_KEY,
  REJECTED_LIBRARY_STORAGE_KEY,
  readRejectedHeld,
  removeLocalKey,
  writeLocalLibrary,
} from './localLibrary.ts';
import { mergeLibraries } from './merge.ts';
import { openLibrary } from './openLibrary.ts';
import { DEFAULT_LIBRARY, type LibraryState } from './types.ts';
import { LOCAL_WRITER, NO_WRITER, type LibraryWriter } from './writers.ts';

export {
  LIBRARY_STORAGE_KEY,
  REJECTED_LIBRARY_STORAGE_KEY,
  rejectedLibraryText,
} from './localLibrary.ts';

export const LIBRARY_SAVE_FAILED_MESSAGE =
  'Perpustakaan tidak dapat disimpan. Ruang penyimpanan mungkin penuh.';

let current: LibraryState = DEFAULT_LIBRARY;
let writer: LibraryWriter = NO_WRITER;
let loading: Promise<void> = Promise.resolve();
let saveError: string | null = null;
let rejectedHeld = false;
const listeners = new Set<() => void>();
const saveListeners = new Set<() => void>();

/** The current library. It never changes afterwards: a change replaces it whole. */
export function currentLibrary(): LibraryState {
  return current;
}

/**
 * Why the library could not be written to storage, as a text for the user, or null while it is
 * written. It changes when a write ends, after the commit that asked for it: read it again
 * whenever a save listener is called.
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

/** Calls `listener` whenever `librarySaveError` changes. Gives the operation that removes it. */
export function subscribeLibrarySaveError(listener: () => void): () => void {
  saveListeners.add(listener);
  return () => {
    saveListeners.delete(listener);
  };
}

function setSaveError(error: string | null): void {
  if (error === saveError) return;
  saveError = error;
  for (const listener of saveListeners) listener();
}

function notify(): void {
  for (const listener of listeners) listener();
}

async function load(): Promise<void> {
  await writer.close();
  writer = NO_WRITER;
  const opened = await openLibrary(currentLibrary, (saved) =>
    setSaveError(saved ? null : LIBRARY_SAVE_FAILED_MESSAGE),
  );
  current = opened.library;
  writer = opened.writer;
  setSaveError(opened.saved ? null : LIBRARY_SAVE_FAILED_MESSAGE);
  rejectedHeld = readRejectedHeld();
}

/**
 * Makes the stored library current, taking over a library that an earlier version kept in local
 * storage (see openLibrary). Nothing stored gives the empty library. An unreadable library in
 * local storage is first copied aside under `REJECTED_LIBRARY_STORAGE_KEY`. A load waits for the
 * writes of the library loaded before it.
 */
export function loadLibrary(): Promise<void> {
  loading = loading.then(load);
  return loading;
}

/** Settles once every commit so far has been written, or its write has failed. */
export function libraryWritten(): Promise<void> {
  return writer.written();
}

/** Whether an unreadable library of an earlier start is still kept aside. */
export function hasRejectedLibrary(): boolean {
  return rejectedHeld;
}

/**
 * Drops the unreadable library kept aside, and the unreadable text under the local key, so the
 * next start does not keep it again. While the library is kept under the local key, the current
 * library is written there in its place first; when that write fails, the copy stays.
 */
export function discardRejectedLibrary(): void {
  const replaced =
    writer === LOCAL_WRITER ? writeLocalLibrary(current) : removeLocalKey(LIBRARY_STORAGE_KEY);
  if (replaced && removeLocalKey(REJECTED_LIBRARY_STORAGE_KEY)) rejectedHeld = false;
  notify();
}

/**
 * Makes `next` current, has what changed written to storage and calls every listener.
 *
 * The write ends after the commit. A write that fails (storage full or unavailable) does not undo
 * the change: `next` stays current so the screens show what the user did, and the backup export
 * still carries it. The failure is kept as `librarySaveError` until a later write lands, which
 * also writes what the failed one held.
 */
export function commitLibrary(next: LibraryState): void {
  const previous = current;
  current = next;
  writer.record(previous, next);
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
