import { useCallback } from 'react';
import { useNavigate } from 'react-router';

/** The history entry the router gave the page now shown; 0 for the first one the page opened. */
function historyIndex(): number {
  const state: unknown = window.history.state;
  return typeof state === 'object' &&
    state !== null &&
    'idx' in state &&
    typeof state.idx === 'number'
    ? state.idx
    : 0;
}

/**
 * The step back to the previous screen. Without a previous screen of this interface (a screen
 * opened from a notification as the first entry) it opens `home`, the page the screen belongs
 * to, instead, so going back never leaves the interface.
 */
export function useGoBack(home: string): () => void {
  const navigate = useNavigate();
  return useCallback(() => {
    if (historyIndex() > 0) void navigate(-1);
    else void navigate(home, { replace: true });
  }, [navigate, home]);
}
