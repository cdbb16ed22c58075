import { useEffect, useLayoutEffect, type RefObject } from 'react';
import { currentLibrary, setReadingPage } from '../../library/index.ts';
import {
  PAGE_SAVE_DELAY_MS,
  REFERENCE_LINE_OFFSET,
  currentPageIndex,
  pageToSave,
} from './pageTracking.ts';

/** The strip's page boxes, in reading order. */
export function pageElements(strip: HTMLElement): HTMLElement[] {
  return Array.from(strip.querySelectorAll<HTMLElement>('[data-page-index]'));
}

/** Scrolls the area so that `page`'s top lies at the area's top edge. */
export function alignPageTop(area: HTMLElement, page: HTMLElement): void {
  area.scrollTop += page.getBoundingClientRect().top - area.getBoundingClientRect().top;
}

/** The index of the strip's page being read, by the reference line; null past the last page. */
export function stripPage(area: HTMLElement, strip: HTMLElement): number | null {
  const line = area.getBoundingClientRect().top + REFERENCE_LINE_OFFSET;
  return currentPageIndex(
    pageElements(strip).map((page) => page.getBoundingClientRect().bottom),
    line,
  );
}

/** Input by which the user takes the scroll position over from the reader. */
const USER_SCROLL_EVENTS = ['wheel', 'touchstart', 'keydown', 'pointerdown'] as const;

/** The keys among that input that scroll; another key (Escape closing a panel) lets nothing go. */
const SCROLL_KEYS: ReadonlySet<string> = new Set([
  'ArrowUp',
  'ArrowDown',
  'PageUp',
  'PageDown',
  'Home',
  'End',
  ' ',
]);

/**
 * Brings `page` to the top of the area and keeps it there while the pages above it grow (their
 * pictures arrive), until the user scrolls. Gives back the operation that lets go.
 */
export function holdPageAtTop(area: HTMLElement, strip: HTMLElement, page: HTMLElement) {
  alignPageTop(area, page);
  const hold = new ResizeObserver(() => alignPageTop(area, page));
  hold.observe(strip);
  const release = () => {
    hold.disconnect();
    for (const type of USER_SCROLL_EVENTS) window.removeEventListener(type, onInput, true);
  };
  const onInput = (event: Event) => {
    if (event instanceof KeyboardEvent && !SCROLL_KEYS.has(event.key)) return;
    release();
  };
  for (const type of USER_SCROLL_EVENTS) window.addEventListener(type, onInput, true);
  return release;
}

/**
 * The strip's place in a chapter. It opens the chapter at `startPage` when given (the page a
 * paged view showed), else at its saved page, else at the top;
 * pages above the saved one keep growing as their pictures arrive, so the saved page is held at
 * the top until the user scrolls. Then it saves the page being read once scrolling has rested;
 * leaving the chapter or the screen drops a pending save.
 */
export function usePagePosition(
  area: RefObject<HTMLElement | null>,
  strip: RefObject<HTMLElement | null>,
  chapterId: string,
  ready: boolean,
  startPage: number | null,
): void {
  // Placed in the commit that shows the chapter, so no frame (and no script) ever sees a new
  // chapter at the scroll position of the one before.
  useLayoutEffect(() => {
    const areaElement = area.current;
    const stripElement = strip.current;
    if (!areaElement) return;
    const row = currentLibrary().reading.find((entry) => entry.chapterId === chapterId);
    const saved = startPage ?? row?.page ?? 0;
    const target = ready && stripElement && saved > 0 ? pageElements(stripElement)[saved] : null;
    if (!stripElement || !target) {
      // The scroll area is a DOM element this hook positions, not a value React renders from.
      // eslint-disable-next-line react-hooks/immutability
      areaElement.scrollTop = 0;
      return;
    }
    return holdPageAtTop(areaElement, stripElement, target);
  }, [area, strip, chapterId, ready, startPage]);

  useEffect(() => {
    const areaElement = area.current;
    if (!ready || !areaElement) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const save = () => {
      const stripElement = strip.current;
      if (!stripElement) return;
      const index = stripPage(areaElement, stripElement);
      const count = pageElements(stripElement).length;
      if (index !== null) setReadingPage(chapterId, pageToSave(index, count));
    };
    const onScroll = () => {
      clearTimeout(timer);
      timer = setTimeout(save, PAGE_SAVE_DELAY_MS);
    };
    areaElement.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      clearTimeout(timer);
      areaElement.removeEventListener('scroll', onScroll);
    };
  }, [area, strip, chapterId, ready]);
}
