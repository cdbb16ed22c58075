import { useEffect, useRef, type RefObject } from 'react';
import { useNavigate } from 'react-router';
import type { ChapterRef } from '../../engine/komiku/index.ts';
import { isShortcutKey, readPath } from '../components/index.ts';
import { holdPageAtTop, pageElements } from './usePagePosition.ts';

/** What a screen-wide scroll leaves in view of the screen before it, in pixels. */
const SCREEN_SCROLL_OVERLAP = 40;

/**
 * The reader's keys, with focus on the page or inside the reading area but not on a control:
 * ← and → open the previous and next chapter, Space and Page Down (Shift+Space and Page Up back)
 * scroll by a screen, Home and End go to the first and last page.
 */
export function useReaderKeys(
  area: RefObject<HTMLElement | null>,
  strip: RefObject<HTMLElement | null>,
  previous: ChapterRef | null,
  next: ChapterRef | null,
  /** Whether the strip is shown; the paged views have keys of their own. */
  active: boolean,
): void {
  const navigate = useNavigate();
  const release = useRef<(() => void) | null>(null);
  useEffect(() => () => release.current?.(), []);
  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const areaElement = area.current;
      if (!areaElement || !isShortcutKey(event, areaElement)) return;
      const screen = Math.max(areaElement.clientHeight - SCREEN_SCROLL_OVERLAP, 1);
      const stripElement = strip.current;
      const last = stripElement ? pageElements(stripElement).at(-1) : undefined;
      const act: Record<string, (() => void) | undefined> = {
        ArrowLeft: previous ? () => navigate(readPath(previous.id)) : undefined,
        ArrowRight: next ? () => navigate(readPath(next.id)) : undefined,
        PageDown: () => areaElement.scrollBy({ top: screen }),
        PageUp: () => areaElement.scrollBy({ top: -screen }),
        Home: () => areaElement.scrollTo({ top: 0 }),
        End:
          stripElement && last
            ? () => (release.current = holdPageAtTop(areaElement, stripElement, last))
            : undefined,
        ' ': () => areaElement.scrollBy({ top: event.shiftKey ? -screen : screen }),
      };
      const action = act[event.key];
      if (!action) return;
      event.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [area, strip, previous, next, navigate, active]);
}
