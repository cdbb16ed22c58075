import { useSyncExternalStore } from 'react';

/** The local setting that skips openings and endings without asking: "1" when on. */
export const AUTO_SKIP_KEY = 'tayora:auto-skip';

const listeners = new Set<() => void>();

function readAutoSkip(): boolean {
  try {
    return localStorage.getItem(AUTO_SKIP_KEY) === '1';
  } catch {
    return false;
  }
}

/**
 * Turns automatic skipping on or off; off leaves no key behind. Storage that refuses the write
 * leaves the setting as it was, which the switch then shows.
 */
export function setAutoSkip(on: boolean): void {
  try {
    if (on) localStorage.setItem(AUTO_SKIP_KEY, '1');
    else localStorage.removeItem(AUTO_SKIP_KEY);
  } catch {
    // The setting stays as stored.
  }
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Whether openings and endings are skipped without asking; off by default. */
export function useAutoSkip(): boolean {
  return useSyncExternalStore(subscribe, readAutoSkip);
}
