/** The keys of `T` whose values are of type `V`. */
export type KeysOf<T, V> = { [K in keyof T]: T[K] extends V ? K : never }[keyof T];

/**
 * Ids added up to which looking each up in the list is quicker than a set of the whole list:
 * in the web view a set of 50,000 marks takes about 6 ms to build, a scan of them 0.15 ms.
 */
const SCANNED_IDS = 32;

/**
 * `ids` in their order, then the ids of `added` not yet present, in their order. Gives `ids`
 * itself when nothing is new.
 */
export function unionIds(ids: readonly string[], added: readonly string[]): readonly string[] {
  const fresh: string[] = [];
  if (added.length <= SCANNED_IDS) {
    for (const id of added) if (!ids.includes(id) && !fresh.includes(id)) fresh.push(id);
  } else {
    const present = new Set(ids);
    for (const id of added) if (!present.has(id) && present.add(id)) fresh.push(id);
  }
  return fresh.length === 0 ? ids : ids.concat(fresh);
}
