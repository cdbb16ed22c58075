import type { ReaderMode, ReadingDirection } from '../../library/index.ts';

/** The pages shown together, as indices in reading order: one page, or two side by side. */
export type Spread = readonly number[];

/**
 * How a chapter's pages are grouped in a paged mode. One page at a time gives each page alone.
 * Two pages pair them in reading order: the cover stands alone unless `shift` is on, a page whose
 * picture is wider than tall (`wide[i]`; not known yet counts as upright) stands alone and the
 * pairing starts again after it, and a page left over at the end stands alone. Pairs never reach
 * past the chapter's pages.
 */
export function spreadsOf(
  pageCount: number,
  twoUp: boolean,
  wide: readonly (boolean | undefined)[],
  shift: boolean,
): Spread[] {
  const spreads: Spread[] = [];
  let page = 0;
  if (twoUp && !shift && pageCount > 0) spreads.push([page++]);
  while (page < pageCount) {
    const pairs = twoUp && !wide[page] && page + 1 < pageCount && !wide[page + 1];
    spreads.push(pairs ? [page, page + 1] : [page]);
    page += pairs ? 2 : 1;
  }
  return spreads;
}

/** The place in `spreads` of the spread that shows `page` (the last one past the end). */
export function spreadIndexOf(spreads: readonly Spread[], page: number): number {
  const index = spreads.findIndex((spread) => spread.includes(page));
  return index < 0 ? Math.max(spreads.length - 1, 0) : index;
}

export type Turn = 'next' | 'previous' | 'first' | 'last';

/**
 * A paged mode's keys: ← and → turn by the reading direction (right to left, ← is the next
 * page), Space and Page Down turn on, Shift+Space and Page Up back, Home and End go to the first
 * and last page.
 */
export function turnOfKey(
  key: string,
  shiftKey: boolean,
  direction: ReadingDirection,
): Turn | null {
  const forward = direction === 'rtl' ? 'ArrowLeft' : 'ArrowRight';
  const backward = direction === 'rtl' ? 'ArrowRight' : 'ArrowLeft';
  if (key === forward || key === 'PageDown') return 'next';
  if (key === backward || key === 'PageUp') return 'previous';
  if (key === ' ') return shiftKey ? 'previous' : 'next';
  if (key === 'Home') return 'first';
  if (key === 'End') return 'last';
  return null;
}

/** A click on the half toward the reading direction turns on, on the other half back. */
export function turnOfClick(x: number, width: number, direction: ReadingDirection): Turn {
  const leftHalf = x < width / 2;
  return leftHalf === (direction === 'rtl') ? 'next' : 'previous';
}

/**
 * Where a paged chapter stands: the page shown first, or a panel past either end of the chapter
 * ('after' the last page, 'before' the first).
 */
export interface PagedPlace {
  readonly page: number;
  readonly end: 'after' | 'before' | null;
}

/** What a turn does: a new place, or opening the neighbouring chapter. */
export type TurnResult = { place: PagedPlace } | { open: 'next' | 'previous' };

/**
 * Turns from `place`. Past the last spread the chapter-end panel shows, and turning on once more
 * opens the next chapter; before the first spread likewise with the previous chapter. Turning
 * back from a panel shows the spread it came from.
 */
export function turn(spreads: readonly Spread[], place: PagedPlace, step: Turn): TurnResult {
  const last = spreads.length - 1;
  const at = spreadIndexOf(spreads, place.page);
  const show = (index: number): TurnResult => ({
    place: { page: spreads[index]?.[0] ?? 0, end: null },
  });
  if (step === 'first') return show(0);
  if (step === 'last') return show(last);
  if (place.end === 'after') return step === 'next' ? { open: 'next' } : show(last);
  if (place.end === 'before') return step === 'previous' ? { open: 'previous' } : show(0);
  if (step === 'next')
    return at < last ? show(at + 1) : { place: { page: place.page, end: 'after' } };
  return at > 0 ? show(at - 1) : { place: { page: place.page, end: 'before' } };
}

/** Whether a mode shows pages one view at a time. */
export function isPaged(mode: ReaderMode): boolean {
  return mode !== 'strip';
}

/**
 * The pages whose pictures a paged view keeps loaded around the spread shown: the next
 * `PAGES_AHEAD` and the `PAGES_BEHIND` before it.
 */
export const PAGES_AHEAD = 3;
export const PAGES_BEHIND = 1;

/** The pages to load ahead of and behind `spread`, within the chapter. */
export function prefetchPages(spread: Spread, pageCount: number): number[] {
  const first = spread[0];
  const last = spread[spread.length - 1];
  const pages: number[] = [];
  for (let page = first - PAGES_BEHIND; page < first; page++) if (page >= 0) pages.push(page);
  for (let page = last + 1; page <= last + PAGES_AHEAD && page < pageCount; page++) {
    pages.push(page);
  }
  return pages;
}

/** From this many pages before a chapter's end, the next chapter is loaded ahead. */
export const NEXT_CHAPTER_LEAD = 3;

/** Pictures of the next chapter loaded ahead with its page list. */
export const NEXT_CHAPTER_PAGES = 2;
