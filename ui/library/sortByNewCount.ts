/**
 * Favorites with new items first, most news first; the rest keep their order. A favorite the
 * watcher has no count for counts 0. The sort is stable, so ties keep the library's order.
 */
export function sortByNewCount<T>(
  favorites: readonly T[],
  idOf: (favorite: T) => string,
  newCounts: ReadonlyMap<string, number>,
): T[] {
  const countOf = (favorite: T) => newCounts.get(idOf(favorite)) ?? 0;
  return [...favorites].sort((a, b) => countOf(b) - countOf(a));
}
