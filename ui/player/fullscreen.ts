import { useCallback, useSyncExternalStore, type RefObject } from 'react';

/** Takes the page out of full screen when something fills it, else puts `element` in it. */
export function toggleFullscreen(element: HTMLElement | null): void {
  if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
  else if (element) void element.requestFullscreen().catch(() => undefined);
}

const onFullscreenChange = (change: () => void) => {
  document.addEventListener('fullscreenchange', change);
  return () => document.removeEventListener('fullscreenchange', change);
};

/** Whether the element of `ref` fills the screen. */
export function useIsFullscreen(ref: RefObject<HTMLElement | null>): boolean {
  const read = useCallback(
    () => document.fullscreenElement !== null && document.fullscreenElement === ref.current,
    [ref],
  );
  return useSyncExternalStore(onFullscreenChange, read);
}
