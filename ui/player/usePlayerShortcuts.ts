import { useEffect, useRef, type RefObject } from 'react';

/** The shortcuts as the player box states them to the user. */
export const PLAYER_SHORTCUTS_HELP =
  'Pintasan: Spasi putar/jeda, ← dan → mundur/maju 10 detik, F layar penuh, N episode berikutnya';

const SEEK_STEP = 10;

/** A field the user types into: its keys are its own. */
function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLSelectElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'range', 'reset', 'submit', 'file', 'color'].includes(
    target.type,
  );
}

/**
 * Space plays or pauses the box's video, ← and → seek 10 s, F toggles full screen of the box,
 * N runs `onNext` when there is a next episode; none of them while a text field has focus.
 */
export function usePlayerShortcuts(
  box: RefObject<HTMLElement | null>,
  onNext: (() => void) | null,
): void {
  const next = useRef(onNext);
  useEffect(() => {
    next.current = onNext;
  }, [onNext]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      if (isTextField(event.target) || isTextField(document.activeElement)) return;
      const video = box.current?.querySelector('video') ?? null;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      let handled = true;
      if (key === ' ' && video) {
        if (video.paused) void video.play().catch(() => undefined);
        else video.pause();
      } else if (key === 'ArrowLeft' && video) {
        video.currentTime = Math.max(0, video.currentTime - SEEK_STEP);
      } else if (key === 'ArrowRight' && video) {
        const end = Number.isFinite(video.duration) ? video.duration : Infinity;
        video.currentTime = Math.min(end, video.currentTime + SEEK_STEP);
      } else if (key === 'f' && box.current) {
        if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
        else void box.current.requestFullscreen().catch(() => undefined);
      } else if (key === 'n' && next.current) {
        next.current();
      } else {
        handled = false;
      }
      if (handled) event.preventDefault();
    };
    // Capturing, so that a focused media element does not also act on the same key.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [box]);
}
