import { useEffect, useRef } from 'react';

/**
 * Runs `run` after the first render and after every later render whose `key` differs from the
 * key of the last run, so work that writes the library follows rendering and happens only when
 * its inputs, summed up in the key, really changed.
 */
export function useKeyedEffect(key: string, run: () => void): void {
  const lastRun = useRef<string | null>(null);
  useEffect(() => {
    if (lastRun.current === key) return;
    lastRun.current = key;
    run();
  });
}
