import { useId, useRef } from 'react';
import { ControlButton } from './ControlButton.tsx';
import { PLAYER_SHORTCUTS } from './usePlayerShortcuts.ts';
import { usePopoverDismiss } from './usePopoverDismiss.ts';

const TITLE = 'Pintasan papan ketik';

/** The "?" button of the control bar and the list of the player's keys it opens above it. */
export function ShortcutHelp({
  open,
  onToggle,
  onClose,
}: {
  open: boolean;
  onToggle: () => void;
  /** Closes the list; kept the same from render to render. */
  onClose: () => void;
}) {
  const panelId = useId();
  const root = useRef<HTMLDivElement>(null);
  usePopoverDismiss(root, open, onClose);
  return (
    <div ref={root} className="player-popover-root">
      <ControlButton
        className="player-help-button"
        aria-label={TITLE}
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={onToggle}
      >
        ?
      </ControlButton>
      {open ? (
        <div id={panelId} className="player-popover player-help">
          <p className="player-help-title">{TITLE}</p>
          <dl className="player-help-list">
            {PLAYER_SHORTCUTS.map(({ keys, action }) => (
              <div key={keys} className="player-help-row">
                <dt>{keys}</dt>
                <dd>{action}</dd>
              </div>
            ))}
          </dl>
        </div>
      ) : null}
    </div>
  );
}
