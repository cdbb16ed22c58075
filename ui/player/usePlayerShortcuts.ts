import { useEffect, useRef, type RefObject } from 'react';
import { isShortcutKey } from '../components/index.ts';
import { toggleFullscreen } from './fullscreen.ts';
import { SEEK_STEP, seekBy, togglePlay } from './media.ts';

/** The player's keys and what they do, as the shortcut help lists them. */
export const PLAYER_SHORTCUTS: readonly { keys: string; action: string }[] = [
  { keys: 'Spasi', action: 'putar/jeda' },
  { keys: '← dan →', action: `mundur/maju ${SEEK_STEP} detik` },
  { keys: 'F', action: 'layar penuh' },
  { keys: 'N', action: 'episode berikutnya' },
  { keys: 'S', action: 'lewati intro, ending, atau rekap' },
];

/** The shortcuts in one sentence: the player box's description. */
export const PLAYER_SHORTCUTS_HELP = `Pintasan: ${PLAYER_SHORTCUTS.map(
  ({ keys, action }) => `${keys} ${action}`,
).join(', ')}`;

/**
 * Space plays or pauses the box's video, ← and → seek 10 s, F toggles full screen of the box,
 * N runs `onNext` when there is a next episode. They act with focus on the page or inside the box,
 * never on a control or with a dialog open: a focused button or slider, also one of the player's
 * own controls or a retry inside the box, keeps its own keys.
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
        togglePlay(video);
      } else if (key === 'ArrowLeft' && video) {
        seekBy(video, -SEEK_STEP);
      } else if (key === 'ArrowRight' && video) {
        seekBy(video, SEEK_STEP);
      } else if (key === 'f' && box.current) {
        toggleFullscreen(box.current);
      } else if (key === 'n' && next.current) {
        next.current();
      } else {
        handled = false;
      }
      if (handled) event.preventDefault();
    };
    // Capturing, so that the player acts before anything inside the box can take the key.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [box]);
}
