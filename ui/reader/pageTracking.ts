/** The reader's page is the one crossing this line, in pixels below the scroll area's top. */
export const REFERENCE_LINE_OFFSET = 80;

/** The position is taken once scrolling has rested this long, in milliseconds. */
export const PAGE_SAVE_DELAY_MS = 800;

/**
 * The page being read: the index of the first page whose bottom edge lies below the reference
 * line (both in window coordinates), or null when every page has passed above it.
 */
export function currentPageIndex(
  pageBottoms: readonly number[],
  referenceLine: number,
): number | null {
  const index = pageBottoms.findIndex((bottom) => bottom > referenceLine);
  return index < 0 ? null : index;
}

/** The page to remember: a chapter read to its last page starts again from the beginning. */
export function pageToSave(index: number, pageCount: number): number {
  return index === pageCount - 1 ? 0 : index;
}
