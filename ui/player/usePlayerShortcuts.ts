import { useEffect, useRef, type RefObject } from 'react';
import { isShortcutKey } from '../components/index.ts';

/** The shortcuts as the player box states them to the user. */
export const PLAYER_SHORTCUTS_HELP =
  'Pintasan: Spasi putar/jeda, ← dan → mundur/maju 10 detik, F layar penuh, N episode berikutnya';

const SEEK_STEP = 10;

/**
 * Space plays or pauses the box's video, ← and → seek 10 s, F toggles full screen of the box,
 * N runs `onNext` when there is a next episode. They act with focus on the page or inside the box
 * (the video itself included), never on a control or with a dialog open: a focused button, also
 * one inside the box such as a retry, keeps its own keys.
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
      if (!isShortcutKey(event, box.current)) return;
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
