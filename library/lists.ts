/** The keys of `T` whose values are of type `V`. */
export type KeysOf<T, V> = { [K in keyof T]: T[K] extends V ? K : never }[keyof T];

/**
 * `ids` in their order, then the ids of `added` not yet present, in their order. Gives `ids`
 * itself when nothing is new.
 */
export function unionIds(ids: readonly string[], added: readonly string[]): readonly string[] {
  const present = new Set(ids);
  const fresh = added.filter((id) => !present.has(id) && present.add(id));
  return fresh.length === 0 ? ids : [...ids, ...fresh];
}
