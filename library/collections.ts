import { idMap, type LibraryState } from './types.ts';

/**
 * One record of a part's store: the elements removed (by key) and the elements put, applied in
 * that order, after every earlier record. A part is stored as a run of such records: a change
 * adds one record holding what changed, and a rewrite replaces the run by records that each put
 * up to `CHUNK` elements.
 */
export interface PartRecord<K, E> {
  readonly remove: readonly K[];
  readonly put: readonly E[];
}

/** Elements per record when a part is written whole. */
export const CHUNK = 1000;

/**
 * The elements that `records` leave, by key, in the order in which their keys came: a key put
 * again keeps its place, a key removed and put again goes last.
 */
function replayed<K, E>(records: readonly PartRecord<K, E>[], keyOf: (element: E) => K) {
  const elements = new Map<K, E>();
  for (const record of records) {
    for (const key of record.remove) elements.delete(key);
    for (const element of record.put) elements.set(keyOf(element), element);
  }
  return elements;
}

/**
 * How one part of the library is kept. `K` keys an element, `E` is an element as stored.
 *
 * - `changes` gives what turns the stored `previous` into `next`, or null when only writing the
 *   part whole keeps its order; it may only be called with the value last adopted or changed to.
 * - `elements` gives the whole part, for a rewrite. Rows are numbered afresh by it, so it is also
 *   called when `changes` gave null, before the next change is looked for.
 * - `replay` applies the stored records and gives the part's JSON form, for validation.
 * - `adopt` takes the validated part, read back from the records `replay` was given, and says
 *   whether it is what they hold (false: something was dropped, so the part is written whole at
 *   the next write).
 */
export interface Part<V, K, E> {
  readonly store: StoreName;
  value(library: LibraryState): V;
  changes(previous: V, next: V): PartRecord<K, E> | null;
  elements(value: V): E[];
  keyOf(element: E): K;
  replay(records: readonly PartRecord<K, E>[]): unknown;
  adopt(value: V): boolean;
}

export type AnyPart = Part<unknown, unknown, unknown>;

type RowField = 'history' | 'favorites' | 'reading' | 'mangaFavorites';
type IdField = 'watchedEpisodeIds' | 'readChapterIds';

type MapField = 'progress' | 'readerLayouts';

export type StoreName = RowField | IdField | MapField | 'settings';

/**
 * A list of rows. Rows have no key of their own (a list may hold two rows of one anime), so each
 * stored row carries a number that orders it: a row put first takes one less than the first, a
 * row put in place of another takes that one's number. The numbers are found by the rows'
 * identity, since a change keeps every row it does not touch.
 */
function rowPart<F extends RowField>(field: F) {
  type Row = LibraryState[F][number];
  const orderOf = new WeakMap<Row, number>();
  /** Whether the stored list holds one row object twice, which one number cannot place. */
  let twice = false;
  let replayedOrders: number[] = [];

  /** Numbers for `count` new rows between `low` and `high` (exclusive), or null without room. */
  function numbersBetween(low: number, high: number, count: number): number[] | null {
    if (count === 0) return [];
    let first = low + 1;
    if (low === -Infinity) first = high === Infinity ? 0 : high - count;
    else if (high - low - 1 < count) return null;
    return Array.from({ length: count }, (_, i) => first + i);
  }

  const part: Part<readonly Row[], number, [number, Row]> = {
    store: field,
    value: (library) => library[field],
    changes(previous, next) {
      if (twice) return null;
      const remove: number[] = [];
      const put: [number, Row][] = [];
      let fresh: Row[] = [];
      let last: Row | undefined;
      let i = 0;
      /** Numbers the fresh rows that stand between `last` and the kept row of number `high`. */
      const place = (high: number) => {
        const low = last === undefined ? -Infinity : orderOf.get(last)!;
        const numbers = numbersBetween(low, high, fresh.length);
        if (numbers === null) return false;
        for (const [n, row] of fresh.entries()) {
          // A new row met twice.
          if (orderOf.has(row)) return false;
          orderOf.set(row, numbers[n]);
          put.push([numbers[n], row]);
        }
        fresh = [];
        return true;
      };
      // The numbers grow along a stored list, so the kept rows, met in their stored order, keep
      // them; a row met out of that order, or twice, is not found ahead and asks for a rewrite.
      for (const row of next) {
        if (i < previous.length && previous[i] === row) {
          i++;
        } else if (orderOf.has(row)) {
          while (i < previous.length && previous[i] !== row) {
            remove.push(orderOf.get(previous[i++])!);
          }
          if (i++ === previous.length) return null;
        } else {
          fresh.push(row);
          continue;
        }
        if (fresh.length > 0 && !place(orderOf.get(row)!)) return null;
        last = row;
      }
      while (i < previous.length) remove.push(orderOf.get(previous[i++])!);
      if (!place(Infinity)) return null;
      return { remove, put };
    },
    elements(rows) {
      twice = new Set(rows).size < rows.length;
      return rows.map((row, index) => {
        orderOf.set(row, index);
        return [index, row];
      });
    },
    keyOf: ([order]) => order,
    replay(records) {
      const rows = replayed(records, part.keyOf);
      replayedOrders = [...rows.keys()].sort((a, b) => a - b);
      return replayedOrders.map((order) => rows.get(order)![1]);
    },
    adopt(rows) {
      const whole = rows.length === replayedOrders.length;
      if (whole) rows.forEach((row, index) => orderOf.set(row, replayedOrders[index]));
      replayedOrders = [];
      return whole;
    },
  };
  return part;
}

/** `previous` without `removed` and with `added` after it is `next`. */
function sameAfter(
  previous: readonly string[],
  next: readonly string[],
  removed: ReadonlySet<string>,
  added: readonly string[],
): boolean {
  let j = 0;
  for (const id of previous) {
    if (removed.has(id)) continue;
    if (next[j++] !== id) return false;
  }
  return added.every((id) => next[j++] === id) && j === next.length;
}

/**
 * What turns the ids `previous` into `next` when ids are only taken away or added at the end
 * (as marking and unmarking do), or null when `next` orders the ids otherwise. The usual changes,
 * ids added after all the present ones or some taken away, are found without building sets.
 */
function idChanges(
  previous: readonly string[],
  next: readonly string[],
): PartRecord<string, string> | null {
  let prefix = 0;
  while (prefix < previous.length && prefix < next.length && previous[prefix] === next[prefix]) {
    prefix++;
  }
  if (prefix === previous.length) return { remove: [], put: next.slice(prefix) };
  const kept = new Set(next);
  const remove = previous.filter((id) => !kept.has(id));
  const had = new Set(previous);
  const put = next.filter((id) => !had.has(id));
  return sameAfter(previous, next, new Set(remove), put) ? { remove, put } : null;
}

/** A list of ids without duplicates, kept in the order in which they were added. */
function idPart(field: IdField): Part<readonly string[], string, string> {
  let replayedSize = 0;
  return {
    store: field,
    value: (library) => library[field],
    changes: idChanges,
    elements: (ids) => [...ids],
    keyOf: (id) => id,
    replay(records) {
      // Without removals the records only add ids, never one already there, so they follow
      // each other as they are; the set is needed only to take removed ids out.
      const ids = records.some((record) => record.remove.length > 0)
        ? [...replayed(records, (id) => id).keys()]
        : records.flatMap((record) => record.put);
      replayedSize = ids.length;
      return ids;
    },
    adopt: (ids) => ids.length === replayedSize,
  };
}

/**
 * A map by id: the playback positions by episode, the reader layouts by manga. A map keeps its
 * ids in the order in which they came, as the library's JSON form and its backup do, so an entry
 * saved again stays where it was and a new one goes last. The ids and entries of the value last
 * seen are kept, so that a save finds its one changed entry by comparing entries by identity, not
 * by looking up every id.
 */
function mapPart<F extends MapField>(field: F) {
  type Value = LibraryState[F];
  type Entry = Value[string];
  type Element = [string, Entry];
  let seen: { map: Value; ids: string[]; entries: Entry[] } | null = null;
  let replayedSize = 0;
  const contents = (map: Value) => {
    if (seen?.map !== map) seen = { map, ids: Object.keys(map), entries: Object.values(map) };
    return seen;
  };
  const part: Part<Value, string, Element> = {
    store: field,
    value: (library) => library[field],
    changes(previousMap, nextMap) {
      const previous = contents(previousMap);
      const next = contents(nextMap);
      let put: Element[] = [];
      const changed = (index: number, previousIndex: number) => {
        if (next.entries[index] !== previous.entries[previousIndex]) {
          put.push([next.ids[index], next.entries[index]]);
        }
      };
      let kept = 0;
      while (kept < previous.ids.length && previous.ids[kept] === next.ids[kept]) {
        changed(kept, kept);
        kept++;
      }
      if (kept === previous.ids.length) {
        for (let index = kept; index < next.ids.length; index++) changed(index, -1);
        return { remove: [], put };
      }
      const ids = idChanges(previous.ids, next.ids);
      if (ids === null) return null;
      put = [];
      const previousIndex = new Map(previous.ids.map((id, index) => [id, index]));
      next.ids.forEach((id, index) => changed(index, previousIndex.get(id) ?? -1));
      return { remove: ids.remove, put };
    },
    elements: (map) => {
      const { ids, entries } = contents(map);
      return ids.map((id, index) => [id, entries[index]]);
    },
    keyOf: ([id]) => id,
    replay(records) {
      // A map keeps its keys in the order they came, a removed key put again going last, as
      // `replayed` does.
      const map = idMap<Entry>();
      for (const record of records) {
        for (const id of record.remove) delete map[id];
        for (const [id, entry] of record.put) map[id] = entry;
      }
      replayedSize = Object.keys(map).length;
      return map;
    },
    adopt: (map) => Object.keys(map).length === replayedSize,
  };
  return part;
}

type Setting = ['preferredQuality', number | null];

/** The settings of the library, by name: only the preferred quality. */
function settingsPart(): Part<number | null, string, Setting> {
  return {
    store: 'settings',
    value: (library) => library.preferredQuality,
    changes: (_previous, next) => ({ remove: [], put: [['preferredQuality', next]] }),
    elements: (quality) => [['preferredQuality', quality]],
    keyOf: ([name]) => name,
    replay: (records) => replayed(records, ([name]) => name).get('preferredQuality')?.[1] ?? null,
    adopt: () => true,
  };
}

/**
 * The parts of one opened store, in the order of the library's fields. Rows and positions keep
 * what they learned of the stored value, so a store opened again starts with new parts.
 */
export function libraryParts(): AnyPart[] {
  const parts = [
    rowPart('history'),
    rowPart('favorites'),
    idPart('watchedEpisodeIds'),
    mapPart('progress'),
    settingsPart(),
    rowPart('reading'),
    idPart('readChapterIds'),
    rowPart('mangaFavorites'),
    mapPart('readerLayouts'),
  ];
  return parts as unknown as AnyPart[];
}
