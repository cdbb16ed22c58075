import { openDB, type DBSchema, type IDBPDatabase } from 'idb';
import type { PartRecord, StoreName } from './collections.ts';

/** The web view's database that keeps the library. */
export const LIBRARY_DATABASE_NAME = 'tayora-library';

/**
 * The layout of the stores. A later layout takes a higher number, so that an earlier version,
 * which cannot open it, keeps its hands off it.
 */
const LAYOUT_VERSION = 2;

export const STORE_NAMES: readonly StoreName[] = [
  'history',
  'favorites',
  'watchedEpisodeIds',
  'progress',
  'settings',
  'reading',
  'readChapterIds',
  'mangaFavorites',
  'readerLayouts',
];

type StoredRecord = PartRecord<unknown, unknown>;

type LibrarySchema = {
  [store in StoreName]: { key: number; value: StoredRecord };
} & DBSchema;

export type LibraryDatabase = IDBPDatabase<LibrarySchema>;

/** One store's part of a write: its records added, after the store was emptied on `rewrite`. */
export interface StoreWrite {
  store: StoreName;
  rewrite: boolean;
  records: readonly StoredRecord[];
}

/**
 * Opens the library's database, making on the first start its stores, and on the first start of
 * a later layout the stores that layout adds.
 */
export function openLibraryDatabase(): Promise<LibraryDatabase> {
  return openDB<LibrarySchema>(LIBRARY_DATABASE_NAME, LAYOUT_VERSION, {
    upgrade(database) {
      for (const store of STORE_NAMES) {
        if (!database.objectStoreNames.contains(store)) {
          database.createObjectStore(store, { autoIncrement: true });
        }
      }
    },
  });
}

/** Every store's records, in the order in which they were added, read in one transaction. */
export async function readStores(
  database: LibraryDatabase,
): Promise<Map<StoreName, StoredRecord[]>> {
  const transaction = database.transaction(STORE_NAMES);
  const records = await Promise.all(
    STORE_NAMES.map((store) => transaction.objectStore(store).getAll()),
  );
  await transaction.done;
  return new Map(STORE_NAMES.map((store, index) => [store, records[index]]));
}

/**
 * Writes in one transaction: all of it lands, or (when it fails) none of it. A write that the
 * database refuses as it is asked for (a value it cannot store, a closed connection) aborts the
 * transaction and fails with that error.
 */
export async function writeStores(
  database: LibraryDatabase,
  writes: readonly StoreWrite[],
): Promise<void> {
  const transaction = database.transaction(
    writes.map((write) => write.store),
    'readwrite',
  );
  const requests: Promise<unknown>[] = [transaction.done];
  try {
    for (const { store, rewrite, records } of writes) {
      const objects = transaction.objectStore(store);
      if (rewrite) requests.push(objects.clear());
      for (const record of records) requests.push(objects.add(record));
    }
  } catch (error) {
    transaction.abort();
    await Promise.allSettled(requests);
    throw error;
  }
  await Promise.all(requests);
}
