import { useCallback } from 'react';
import { useLocation, useNavigate } from 'react-router';

/**
 * The step back to the previous screen. On the first entry the interface opened (a screen
 * opened from a notification, or at start-up), which has no screen of the interface before it,
 * it opens `home`, the page the screen belongs to, instead, so going back never leaves the
 * interface.
 */
export function useGoBack(home: string): () => void {
  const navigate = useNavigate();
  // The router keys the entry it started on "default"; every entry it adds gets a key of its own.
  const isFirstEntry = useLocation().key === 'default';
  return useCallback(() => {
    if (isFirstEntry) void navigate(home, { replace: true });
    else void navigate(-1);
  }, [navigate, home, isFirstEntry]);
}
