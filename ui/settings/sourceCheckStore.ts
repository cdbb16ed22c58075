/** The last source check of the run and whether one is under way, shared by every asker. */
import { useSyncExternalStore } from 'react';
import { checkSources, type SourceCheck } from '../../engine/sourceHealth.ts';

interface SourceCheckState {
  last: SourceCheck | null;
  running: boolean;
}

let state: SourceCheckState = { last: null, running: false };
const listeners = new Set<() => void>();

function set(next: SourceCheckState): void {
  state = next;
  for (const listener of listeners) listener();
}

/** Starts a check unless one is under way; its result replaces the last one. */
export function startSourceCheck(check: () => Promise<SourceCheck> = checkSources): void {
  if (state.running) return;
  set({ ...state, running: true });
  check().then(
    (result) => set({ last: result, running: false }),
    () => set({ ...state, running: false }),
  );
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useSourceCheck(): SourceCheckState {
  return useSyncExternalStore(subscribe, () => state);
}
