import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { MAIN_TABS } from './navigation.ts';
import { useScrollArea } from './scrollArea.ts';

const EDGE = 24;
const MIN_DISTANCE = 70;
const MAX_DURATION = 700;
const NARROW = '(max-width: 767px)';
const EXCLUDED = 'input, textarea, video, iframe, dialog';

interface SwipeStart {
  x: number;
  y: number;
  time: number;
}

/** Whether a touch on `target` belongs to something that takes horizontal drags itself. */
function startsOnExcluded(target: EventTarget | null, area: HTMLElement): boolean {
  for (
    let element = target instanceof Element ? target : null;
    element && element !== area;
    element = element.parentElement
  ) {
    if (element.matches(EXCLUDED)) return true;
    const overflow = getComputedStyle(element).overflowX;
    if (
      (overflow === 'auto' || overflow === 'scroll') &&
      element.scrollWidth > element.clientWidth
    ) {
      return true;
    }
  }
  return false;
}

/** Horizontal swipes on a narrow window move between the main tabs. */
export function SwipeNavigation() {
  const area = useScrollArea();
  const navigate = useNavigate();
  const path = useLocation().pathname;
  const currentPath = useRef(path);
  useEffect(() => {
    currentPath.current = path;
  }, [path]);

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    let start: SwipeStart | null = null;

    const onStart = (event: TouchEvent) => {
      start = null;
      if (!window.matchMedia(NARROW).matches || event.touches.length !== 1) return;
      const touch = event.touches[0];
      if (touch.clientX <= EDGE || touch.clientX >= window.innerWidth - EDGE) return;
      if (startsOnExcluded(event.target, element)) return;
      start = { x: touch.clientX, y: touch.clientY, time: event.timeStamp };
    };
    const onMove = (event: TouchEvent) => {
      if (event.touches.length > 1) start = null;
    };
    const onEnd = (event: TouchEvent) => {
      const from = start;
      start = null;
      const touch = event.changedTouches[0];
      if (!from || !touch) return;
      const dx = touch.clientX - from.x;
      const dy = touch.clientY - from.y;
      if (event.timeStamp - from.time >= MAX_DURATION) return;
      if (Math.abs(dx) < MIN_DISTANCE || Math.abs(dx) < 2 * Math.abs(dy)) return;
      const index = MAIN_TABS.findIndex((item) => item.to === currentPath.current);
      if (index < 0) return;
      const direction = dx < 0 ? 'next' : 'previous';
      const target = MAIN_TABS[direction === 'next' ? index + 1 : index - 1];
      if (target) navigate(target.to, { state: { swipe: direction } });
    };

    element.addEventListener('touchstart', onStart, { passive: true });
    element.addEventListener('touchmove', onMove, { passive: true });
    element.addEventListener('touchend', onEnd);
    return () => {
      element.removeEventListener('touchstart', onStart);
      element.removeEventListener('touchmove', onMove);
      element.removeEventListener('touchend', onEnd);
    };
  }, [area, navigate]);

  return null;
}
