import { useId, type ReactNode, type Ref } from 'react';
import { PLAYER_SHORTCUTS_HELP } from './usePlayerShortcuts.ts';

/** The black 16:9 box that holds a player or what stands in its place. */
export function PlayerBox({ ref, children }: { ref?: Ref<HTMLDivElement>; children: ReactNode }) {
  const helpId = useId();
  return (
    <div ref={ref} className="player-box" aria-describedby={helpId}>
      {children}
      <span id={helpId} className="sr-only">
        {PLAYER_SHORTCUTS_HELP}
      </span>
    </div>
  );
}
