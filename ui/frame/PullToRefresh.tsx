import { useEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { RefreshCw } from 'lucide-react';
import { isShownQuery } from '../../services/backgroundQuery.ts';
import { useScrollArea } from './scrollArea.ts';

const MAX_PULL = 96;
const TRIGGER = 64;
const MIN_SPIN_MS = 600;

interface Pull {
  x: number;
  y: number;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Pulling the scroll area down from its very top refetches every query a shown screen uses, not
 * those only a background service reads; the indicator spins for at least 600 ms.
 */
export function PullToRefresh() {
  const area = useScrollArea();
  const queryClient = useQueryClient();
  const [distance, setDistance] = useState(0);
  const [dragging, setDragging] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const refreshingRef = useRef(false);

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    let pull: Pull | null = null;
    let pulled = 0;

    const end = () => {
      pull = null;
      pulled = 0;
      setDragging(false);
      setDistance(0);
    };
    const refresh = async () => {
      refreshingRef.current = true;
      setRefreshing(true);
      setDistance(TRIGGER);
      await Promise.allSettled([
        queryClient.refetchQueries({ type: 'active', predicate: isShownQuery }),
        wait(MIN_SPIN_MS),
      ]);
      refreshingRef.current = false;
      setRefreshing(false);
      setDistance(0);
    };

    const onStart = (event: TouchEvent) => {
      if (refreshingRef.current || element.scrollTop > 0 || event.touches.length !== 1) return;
      pull = { x: event.touches[0].clientX, y: event.touches[0].clientY };
      pulled = 0;
    };
    const onMove = (event: TouchEvent) => {
      if (!pull) return;
      const touch = event.touches[0];
      const dx = touch.clientX - pull.x;
      const dy = touch.clientY - pull.y;
      if (event.touches.length > 1 || (pulled === 0 && (dy <= 0 || Math.abs(dx) > dy))) {
        end();
        return;
      }
      pulled = Math.min(MAX_PULL, Math.max(0, 0.5 * dy));
      setDragging(true);
      setDistance(pulled);
    };
    const onEnd = () => {
      if (!pull) return;
      const reached = pulled >= TRIGGER;
      end();
      if (reached) void refresh();
    };
    const onCancel = () => {
      if (pull) end();
    };

    element.addEventListener('touchstart', onStart, { passive: true });
    element.addEventListener('touchmove', onMove, { passive: true });
    element.addEventListener('touchend', onEnd);
    element.addEventListener('touchcancel', onCancel);
    return () => {
      element.removeEventListener('touchstart', onStart);
      element.removeEventListener('touchmove', onMove);
      element.removeEventListener('touchend', onEnd);
      element.removeEventListener('touchcancel', onCancel);
    };
  }, [area, queryClient]);

  return (
    <div className="pull-strip">
      <div
        className={dragging ? 'pull-badge is-dragging' : 'pull-badge'}
        style={{
          transform: `translateY(${distance - 44}px)`,
          opacity: Math.min(1, distance / TRIGGER),
        }}
        {...(refreshing
          ? { role: 'status', 'aria-label': 'Menyegarkan' }
          : { 'aria-hidden': true })}
      >
        <span style={refreshing ? undefined : { transform: `rotate(${4 * distance}deg)` }}>
          <RefreshCw size={18} className={refreshing ? 'spin' : undefined} />
        </span>
      </div>
    </div>
  );
}
