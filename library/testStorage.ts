import type { StoreName } from './collections.ts';
import { libraryWritten, loadLibrary } from './store.ts';

/** The library's tests' view of its storage, over the fake IndexedDB of the test set-up. */

/** Starts again as the next start of the program would: the writes land, then a load. */
export async function restartLibrary(): Promise<void> {
  await libraryWritten();
  await loadLibrary();
}

export interface WrittenRecord {
  store: StoreName;
  /** How many elements the record removes and puts. */
  remove: number;
  put: number;
}

/** Records every record added to the library's stores from now on; `clears` counts emptyings. */
export function watchWrites() {
  const added: WrittenRecord[] = [];
  const cleared: StoreName[] = [];
  const { add, clear } = IDBObjectStore.prototype;
  vi.spyOn(IDBObjectStore.prototype, 'add').mockImplementation(function (
    this: IDBObjectStore,
    value,
    key,
  ) {
    const record = value as { remove: unknown[]; put: unknown[] };
    added.push({
      store: this.name as StoreName,
      remove: record.remove.length,
      put: record.put.length,
    });
    return add.call(this, value, key);
  });
  vi.spyOn(IDBObjectStore.prototype, 'clear').mockImplementation(function (this: IDBObjectStore) {
    cleared.push(this.name as StoreName);
    return clear.call(this);
  });
  return { added, cleared };
}

/** Makes every write to the library's stores fail as a full disk makes it, until restored. */
export function failWrites() {
  return vi.spyOn(IDBObjectStore.prototype, 'add').mockImplementation(() => {
    throw new DOMException('not enough space for domain', 'QuotaExceededError');
  });
}
