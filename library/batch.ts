import type { PartRecord, StoreName } from './collections.ts';

/** What a batch holds for one key: whether it is removed first, then the element put, if any. */
interface KeyChange {
  removed: boolean;
  put: unknown;
}

const NOTHING_PUT = Symbol('nothing put');

/**
 * The changes of one store waiting to be written, one per key: a burst of saves of one position
 * becomes one put. A key removed and put again goes after the keys put before it, since a part
 * that keeps its keys in the order they came (the marks, the positions) puts it last.
 */
class StoreChanges {
  rewrite = false;
  readonly keys = new Map<unknown, KeyChange>();

  remove(key: unknown): void {
    this.keys.delete(key);
    this.keys.set(key, { removed: true, put: NOTHING_PUT });
  }

  put(key: unknown, element: unknown): void {
    const held = this.keys.get(key);
    if (held === undefined) this.keys.set(key, { removed: false, put: element });
    else if (held.put !== NOTHING_PUT) held.put = element;
    else {
      this.keys.delete(key);
      this.keys.set(key, { removed: true, put: element });
    }
  }

  record(): PartRecord<unknown, unknown> {
    const remove: unknown[] = [];
    const put: unknown[] = [];
    for (const [key, change] of this.keys) {
      if (change.removed) remove.push(key);
      if (change.put !== NOTHING_PUT) put.push(change.put);
    }
    return { remove, put };
  }
}

/**
 * The changes that wait to be written, by store. A store to be rewritten drops its key changes:
 * the rewrite writes the part as it is when the batch is written.
 */
export class Batch {
  readonly #stores = new Map<StoreName, StoreChanges>();

  #changes(store: StoreName): StoreChanges {
    let changes = this.#stores.get(store);
    if (changes === undefined) {
      changes = new StoreChanges();
      this.#stores.set(store, changes);
    }
    return changes;
  }

  get empty(): boolean {
    return this.#stores.size === 0;
  }

  add(
    store: StoreName,
    record: PartRecord<unknown, unknown>,
    keyOf: (element: unknown) => unknown,
  ) {
    const changes = this.#changes(store);
    if (changes.rewrite) return;
    for (const key of record.remove) changes.remove(key);
    for (const element of record.put) changes.put(keyOf(element), element);
  }

  rewrite(store: StoreName): void {
    const changes = this.#changes(store);
    changes.rewrite = true;
    changes.keys.clear();
  }

  /** Each store with a rewrite flag or the one record of its changes. */
  stores(): [StoreName, { rewrite: boolean; record: () => PartRecord<unknown, unknown> }][] {
    return [...this.#stores].map(([store, changes]) => [
      store,
      { rewrite: changes.rewrite, record: () => changes.record() },
    ]);
  }

  /** Lays the changes of `newer`, a batch made after this one, over this one's. */
  absorb(newer: Batch): Batch {
    for (const [store, changes] of newer.#stores) {
      if (changes.rewrite) {
        this.rewrite(store);
        continue;
      }
      const older = this.#changes(store);
      if (older.rewrite) continue;
      for (const [key, change] of changes.keys) {
        if (change.removed) older.remove(key);
        if (change.put !== NOTHING_PUT) older.put(key, change.put);
      }
    }
    return this;
  }
}
