import {
  createContext,
  useContext,
  useId,
  useMemo,
  useState,
  type ReactNode,
  type RefObject,
} from 'react';
import { PLAYER_SHORTCUTS_HELP } from './usePlayerShortcuts.ts';

interface PlayerBoxParts {
  /** The box, which full screen fills. */
  box: RefObject<HTMLDivElement | null>;
  /** The place under the box for a player's note, once it is there. */
  note: HTMLElement | null;
}

const PlayerBoxContext = createContext<PlayerBoxParts | null>(null);

/** The box a player stands in, or null outside one. */
export function usePlayerBox(): PlayerBoxParts | null {
  return useContext(PlayerBoxContext);
}

/**
 * The black 16:9 box that holds a player or what stands in its place, and under it the place
 * where a player may add a note.
 */
export function PlayerBox({
  ref,
  children,
}: {
  ref: RefObject<HTMLDivElement | null>;
  children: ReactNode;
}) {
  const helpId = useId();
  const [note, setNote] = useState<HTMLDivElement | null>(null);
  const parts = useMemo(() => ({ box: ref, note }), [ref, note]);
  return (
    <PlayerBoxContext value={parts}>
      <div ref={ref} className="player-box" aria-describedby={helpId}>
        {children}
        <span id={helpId} className="sr-only">
          {PLAYER_SHORTCUTS_HELP}
        </span>
      </div>
      <div ref={setNote} className="player-note" />
    </PlayerBoxContext>
  );
}

/**
 * Scrolls the player box into view when it is not, so that a player chosen further down the
 * page is seen starting.
 */
export function revealPlayerBox(box: HTMLElement | null): void {
  const still = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  box?.scrollIntoView({ block: 'nearest', behavior: still ? 'instant' : 'smooth' });
}
