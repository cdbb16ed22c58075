import { Batch } from './batch.ts';
import { CHUNK, libraryParts, type AnyPart, type StoreName } from './collections.ts';
import {
  readStores,
  STORE_NAMES,
  writeStores,
  type LibraryDatabase,
  type StoreWrite,
} from './database.ts';
import { writeLocalLibrary } from './localLibrary.ts';
import type { LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

/** Where the commits of the library go. */
export interface LibraryWriter {
  /** Writes what turned `previous` into `next`; `previous` is the value written last. */
  record(previous: LibraryState, next: LibraryState): void;
  /** Settles once everything recorded so far has been written or has failed. */
  written(): Promise<void>;
  /** Lets go of the storage once the writes under way are done. */
  close(): Promise<void>;
}

/** Writes nothing: the library before it is loaded. */
export const NO_WRITER: LibraryWriter = {
  record() {},
  written: () => Promise.resolve(),
  close: () => Promise.resolve(),
};

/**
 * Writes the whole library under the local key, as earlier versions did. Used only when the
 * database cannot be, so that the next start that can use it takes over what was done meanwhile;
 * the save-error text stays shown, since the local key has its small ceiling.
 */
export const LOCAL_WRITER: LibraryWriter = {
  record(_previous, next) {
    writeLocalLibrary(next);
  },
  written: () => Promise.resolve(),
  close: () => Promise.resolve(),
};

/**
 * Records of a part's store past which the part is written whole again at its next write, so a
 * start reads few records: a store read takes about as long per record as per thousand elements.
 */
const RECORDS_BEFORE_REWRITE = 256;

function chunked(elements: readonly unknown[]) {
  const records = [];
  for (let start = 0; start < elements.length; start += CHUNK) {
    records.push({ remove: [], put: elements.slice(start, start + CHUNK) });
  }
  return records;
}

/**
 * Keeps the library in the database, each part in its own store. A commit is compared with the
 * value before it part by part, and each changed part gets what changed queued: one position,
 * one row, one mark. The queue is written in one transaction at the end of the task that
 * committed, and while one transaction is under way the next commits wait and merge, so writes
 * keep their order and a burst becomes one write. A failed transaction leaves the database as it
 * was; its changes go back under the later ones, to be written with the next commit, and
 * `onSaved` says whether the last write landed.
 */
export class DatabaseWriter implements LibraryWriter {
  readonly #database: LibraryDatabase;
  readonly #current: () => LibraryState;
  readonly #onSaved: (saved: boolean) => void;
  readonly #parts = new Map<StoreName, AnyPart>(libraryParts().map((part) => [part.store, part]));
  /** Records added to each store since it was last written whole. */
  readonly #added = new Map<StoreName, number>();
  #batch = new Batch();
  #scheduled = false;
  #writing = 0;
  #issued = 0;
  #settled: (() => void)[] = [];
  readonly #leaving = () => {
    if (!this.#batch.empty) void this.#write();
  };

  constructor(
    database: LibraryDatabase,
    current: () => LibraryState,
    onSaved: (saved: boolean) => void,
  ) {
    this.#database = database;
    this.#current = current;
    this.#onSaved = onSaved;
    addEventListener('pagehide', this.#leaving);
    addEventListener('visibilitychange', this.#leaving);
  }

  /**
   * The stored library, validated as a loaded library is, or null when nothing was ever stored.
   * A part whose stored elements validation dropped is written whole at the next write.
   */
  async read(): Promise<LibraryState | null> {
    const stores = await readStores(this.#database);
    if ([...stores.values()].every((records) => records.length === 0)) return null;
    const raw: Record<string, unknown> = { version: 1 };
    for (const [store, part] of this.#parts) {
      raw[fieldOf(store)] = part.replay(stores.get(store)!);
    }
    const library = validateLibrary(raw)!;
    for (const [store, part] of this.#parts) {
      const value = part.value(library);
      if (!part.adopt(value)) {
        part.elements(value);
        this.#batch.rewrite(store);
      }
      const records = stores.get(store)!.length;
      this.#added.set(store, Math.max(0, records - Math.ceil(sizeOf(value) / CHUNK)));
    }
    return library;
  }

  /** Writes `library` whole in place of whatever is stored; fails as the transaction fails. */
  replace(library: LibraryState): Promise<void> {
    return writeStores(
      this.#database,
      [...this.#parts.values()].map((part) => this.#whole(part, library)),
    );
  }

  record(previous: LibraryState, next: LibraryState): void {
    for (const part of this.#parts.values()) {
      const before = part.value(previous);
      const after = part.value(next);
      if (before === after) continue;
      const record = part.changes(before, after);
      // A change as large as a whole record (an import, a cleared list) rewrites the part, so
      // records stay small and what it replaced does not linger in earlier ones.
      if (record === null || record.remove.length + record.put.length > CHUNK) {
        part.elements(after);
        this.#batch.rewrite(part.store);
      } else {
        this.#batch.add(part.store, record, part.keyOf);
      }
    }
    if (this.#scheduled) return;
    this.#scheduled = true;
    queueMicrotask(() => {
      this.#scheduled = false;
      if (this.#writing === 0) void this.#write();
    });
  }

  #whole(part: AnyPart, library: LibraryState): StoreWrite {
    this.#added.set(part.store, 0);
    return {
      store: part.store,
      rewrite: true,
      records: chunked(part.elements(part.value(library))),
    };
  }

  async #write(): Promise<void> {
    const sent = this.#batch;
    if (sent.empty) {
      this.#settle();
      return;
    }
    this.#batch = new Batch();
    const library = this.#current();
    const writes = sent.stores().map(([store, { rewrite, record }]): StoreWrite => {
      const part = this.#parts.get(store)!;
      const added = this.#added.get(store) ?? 0;
      if (rewrite || added >= RECORDS_BEFORE_REWRITE) {
        sent.rewrite(store);
        return this.#whole(part, library);
      }
      this.#added.set(store, added + 1);
      return { store, rewrite: false, records: [record()] };
    });
    const issued = ++this.#issued;
    this.#writing++;
    let saved = true;
    // Commits made while this write is under way are written after it, whether it lands or not.
    let later = false;
    try {
      await writeStores(this.#database, writes);
    } catch {
      saved = false;
      later = !this.#batch.empty;
      // With a later transaction already under way, which of the changes landed is not known.
      this.#batch =
        issued === this.#issued ? sent.absorb(this.#batch) : this.#everything(this.#batch);
    }
    this.#writing--;
    this.#onSaved(saved);
    if ((saved || later) && !this.#batch.empty) void this.#write();
    else if (this.#writing === 0) this.#settle();
  }

  /** A batch that writes every part whole. */
  #everything(batch: Batch): Batch {
    for (const store of STORE_NAMES) batch.rewrite(store);
    return batch;
  }

  #settle(): void {
    const waiting = this.#settled;
    this.#settled = [];
    for (const resolve of waiting) resolve();
  }

  written(): Promise<void> {
    if (this.#writing === 0 && !this.#scheduled) return Promise.resolve();
    return new Promise((resolve) => this.#settled.push(resolve));
  }

  /** Waits for the writes under way; changes left over from a failed write stay unwritten. */
  async close(): Promise<void> {
    removeEventListener('pagehide', this.#leaving);
    removeEventListener('visibilitychange', this.#leaving);
    await this.written();
    this.#database.close();
  }
}

function fieldOf(store: StoreName): keyof LibraryState {
  return store === 'settings' ? 'preferredQuality' : store;
}

/** The number of elements a part's value holds. */
function sizeOf(value: unknown): number {
  if (Array.isArray(value)) return value.length;
  return typeof value === 'object' && value !== null ? Object.keys(value).length : 1;
}
