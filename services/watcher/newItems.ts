/**
 * How many episodes or chapters a favorite gained since the user last looked, from the counts
 * its detail page lists now.
 */

/** One watched favorite: its id and the count the user last saw (none before the first look). */
export interface WatchedFavorite {
  readonly id: string;
  readonly seen: number | null;
}

/** Favorite id to the number of items beyond its seen count; only positive counts appear. */
export type NewItemMap = ReadonlyMap<string, number>;

export interface NewItems {
  readonly map: NewItemMap;
  /** Favorites without a seen count whose page was read, with the count it lists. */
  readonly baselines: readonly (readonly [id: string, count: number])[];
}

/**
 * The new-item map of `favorites`, where `counts[i]` is what the page of `favorites[i]` lists
 * (undefined while it has not been read, or could not be).
 */
export function newItemsOf(
  favorites: readonly WatchedFavorite[],
  counts: readonly (number | undefined)[],
): NewItems {
  const map = new Map<string, number>();
  const baselines: [string, number][] = [];
  favorites.forEach(({ id, seen }, index) => {
    const count = counts[index];
    if (count === undefined) return;
    if (seen === null) baselines.push([id, count]);
    else if (count > seen) map.set(id, count - seen);
  });
  return { map, baselines };
}

/** A compact text of id and count pairs, which changes exactly when one of them changes. */
export function pairsKey(pairs: readonly (readonly [string, number])[], prefix = ''): string {
  return pairs.map(([id, count]) => `${prefix}${id}:${count}`).join(',');
}

export function sameWatched(a: readonly WatchedFavorite[], b: readonly WatchedFavorite[]): boolean {
  return a.length === b.length && a.every((row, i) => row.id === b[i].id && row.seen === b[i].seen);
}
