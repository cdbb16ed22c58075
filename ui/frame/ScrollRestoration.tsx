import { useEffect, useLayoutEffect, useRef } from 'react';
import { NavigationType, useLocation, useMatches, useNavigationType } from 'react-router';
import { useScrollArea } from './scrollArea.ts';

/** Frames during which a restored offset is set again while the content is still growing. */
const MAX_RETRIES = 60;

/**
 * The route handle of a screen that places the scroll area itself (the reader opens at its
 * saved page): the offsets of its entries are neither restored nor reset.
 */
export const OWNS_SCROLL = { ownsScroll: true } as const;

const ownsScroll = (handle: unknown) => handle === OWNS_SCROLL;

/**
 * Keeps the scroll area's offset per history entry: back and forward return to it, a new page
 * starts at the top, and a change of the query string alone keeps the offset.
 */
export function ScrollRestoration() {
  const areaRef = useScrollArea();
  const location = useLocation();
  const navigationType = useNavigationType();
  const screenOwnsScroll = useMatches().some((match) => ownsScroll(match.handle));
  const offsets = useRef(new Map<string, number>());
  const shown = useRef<{ key: string; path: string } | null>(null);

  useEffect(() => {
    const element = areaRef.current;
    if (!element) return;
    const onScroll = () => {
      if (shown.current) offsets.current.set(shown.current.key, element.scrollTop);
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [areaRef]);

  useLayoutEffect(() => {
    const element = areaRef.current;
    if (!element) return;
    const previous = shown.current;
    shown.current = { key: location.key, path: location.pathname };
    if (screenOwnsScroll) return;
    const stored = offsets.current.get(location.key);
    if (navigationType === NavigationType.Pop && stored !== undefined) {
      element.scrollTop = stored;
      let retries = 0;
      let frame = 0;
      const again = () => {
        if (Math.abs(element.scrollTop - stored) <= 1 || retries >= MAX_RETRIES) return;
        retries += 1;
        element.scrollTop = stored;
        frame = requestAnimationFrame(again);
      };
      frame = requestAnimationFrame(again);
      return () => cancelAnimationFrame(frame);
    }
    if (previous && previous.path !== location.pathname) element.scrollTop = 0;
    // A new entry brings a new key; its path and navigation type never change without one.
  }, [areaRef, location.key, location.pathname, navigationType, screenOwnsScroll]);

  return null;
}
