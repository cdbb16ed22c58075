import { openLibraryDatabase } from './database.ts';
import {
  keepRejected,
  LIBRARY_STORAGE_KEY,
  readLocalLibrary,
  removeLocalKey,
} from './localLibrary.ts';
import { mergeLibraries } from './merge.ts';
import { DEFAULT_LIBRARY, type LibraryState } from './types.ts';
import { DatabaseWriter, LOCAL_WRITER, type LibraryWriter } from './writers.ts';

export interface OpenedLibrary {
  library: LibraryState;
  writer: LibraryWriter;
  /** False when the database could not take the library, which then stays under the local key. */
  saved: boolean;
}

/** Whether two libraries hold the same, field by field (a merged one orders its fields apart). */
const sameLibrary = (a: LibraryState, b: LibraryState) =>
  (Object.keys(DEFAULT_LIBRARY) as (keyof LibraryState)[]).every(
    (field) => JSON.stringify(a[field]) === JSON.stringify(b[field]),
  );

/**
 * Opens the library's database and gives the library it holds, first taking over a library that
 * an earlier version (or this one, when the database could not be used) left under the local
 * key: that library is written to the database, read back and compared, and only then is the key
 * removed. When the database already holds a library, the two are merged as a backup import
 * merges; when it holds that very library (a start that ended before the removal), it is only
 * removed. A failure at any step leaves the key and its library in use, written as before.
 *
 * An unreadable library under the local key is kept aside and left where it is.
 */
export async function openLibrary(
  current: () => LibraryState,
  onSaved: (saved: boolean) => void,
): Promise<OpenedLibrary> {
  const local = readLocalLibrary();
  if (local.kind === 'unreadable') keepRejected(local.text);
  let writer: DatabaseWriter | null = null;
  try {
    writer = new DatabaseWriter(await openLibraryDatabase(), current, onSaved);
    const stored = await writer.read();
    if (local.kind !== 'valid') return { library: stored ?? DEFAULT_LIBRARY, writer, saved: true };
    let library = stored;
    if (stored === null || !sameLibrary(stored, local.library)) {
      const taken = stored === null ? local.library : mergeLibraries(local.library, stored);
      await writer.replace(taken);
      library = await writer.read();
      if (library === null || !sameLibrary(library, taken)) {
        throw new Error('the library read back differs from the one written');
      }
    }
    if (!removeLocalKey(LIBRARY_STORAGE_KEY)) throw new Error('the local library stays');
    return { library: library!, writer, saved: true };
  } catch {
    await writer?.close();
    return {
      library: local.kind === 'valid' ? local.library : DEFAULT_LIBRARY,
      writer: LOCAL_WRITER,
      saved: false,
    };
  }
}
