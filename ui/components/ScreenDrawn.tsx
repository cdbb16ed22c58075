import { useEffect, useRef } from 'react';
import { afterNextPaint } from './afterPaint.ts';

/** The two moments of a screen in the page's performance timeline. */
type ScreenMoment = 'data' | 'drawn';

/** The name of a screen's mark: `screen:<screen>:data` or `screen:<screen>:drawn`. */
const screenMarkName = (screen: string, moment: ScreenMoment) => `screen:${screen}:${moment}`;

/** Replaces the screen's earlier mark, so that a long session keeps one of each. */
function mark(screen: string, moment: ScreenMoment, startTime: number) {
  const name = screenMarkName(screen, moment);
  performance.clearMarks(name);
  performance.mark(name, { startTime });
}

interface ScreenDrawnProps {
  /** The screen, or the part of a screen, that shows the data. */
  screen: string;
  /**
   * When the data arrived, in `Date.now()` time (a query's `dataUpdatedAt`); absent where the
   * data arrives with this placement (the library, an image's load).
   */
  arrivedAt?: number;
}

/**
 * Placed beside the content that shows a screen's data, at the commit that first shows it: marks
 * in the performance timeline when the data arrived, and when the content was drawn, which is at
 * the paint of the next frame.
 */
export function ScreenDrawn(props: ScreenDrawnProps) {
  // Only the first showing is marked: later renders of the same content are no new arrival.
  const first = useRef(props);
  useEffect(() => {
    const { screen, arrivedAt } = first.current;
    const now = performance.now();
    const age = arrivedAt === undefined ? 0 : Math.max(0, Date.now() - arrivedAt);
    mark(screen, 'data', Math.max(0, now - age));
    return afterNextPaint(() => mark(screen, 'drawn', performance.now()));
  }, []);
  return null;
}
