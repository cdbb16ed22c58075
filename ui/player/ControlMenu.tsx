import { useId, useRef, type KeyboardEvent } from 'react';
import { ControlButton } from './ControlButton.tsx';
import { usePopoverDismiss } from './usePopoverDismiss.ts';

export interface MenuOption {
  value: string;
  label: string;
}

interface ControlMenuProps {
  /** The menu's accessible name; the button's is this and what the button shows. */
  name: string;
  /** What the button shows: the value in use. */
  face: string;
  options: readonly MenuOption[];
  value: string;
  onChoose: (value: string) => void;
  open: boolean;
  onToggle: () => void;
  /** Closes the menu; kept the same from render to render. */
  onClose: () => void;
}

/**
 * A button of the control bar that opens a small menu of options above it, one of them chosen.
 * The menu takes focus on its chosen option (else its first); ↑ and ↓ (Home and End) move through it, Enter or
 * Space chooses, and Escape or Tab closes it. Choosing or closing by key gives focus back to
 * where it was before the menu opened, so a menu opened by the pointer leaves the player's keys
 * to the page again.
 */
export function ControlMenu(props: ControlMenuProps) {
  const { name, options, value, onChoose, open, onClose } = props;
  const menuId = useId();
  const root = useRef<HTMLDivElement>(null);
  const items = useRef<(HTMLButtonElement | null)[]>([]);
  const before = useRef<Element | null>(null);
  const chosen = options.findIndex((option) => option.value === value);

  usePopoverDismiss(root, open, onClose);

  const closeBack = () => {
    onClose();
    const target = before.current;
    if (target instanceof HTMLElement && target !== document.body && target.isConnected) {
      target.focus();
    } else if (document.activeElement instanceof HTMLElement) {
      document.activeElement.blur();
    }
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const at = items.current.findIndex((item) => item === document.activeElement);
    const last = options.length - 1;
    const moves: Record<string, number> = {
      ArrowDown: at < last ? at + 1 : 0,
      ArrowUp: at > 0 ? at - 1 : last,
      Home: 0,
      End: last,
    };
    if (event.key in moves) {
      items.current[moves[event.key]]?.focus();
    } else if (event.key === 'Escape' || event.key === 'Tab') {
      closeBack();
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div ref={root} className="player-popover-root">
      <ControlButton
        className="player-menu-button"
        aria-label={`${name} ${props.face}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => {
          if (!open) before.current = document.activeElement;
          props.onToggle();
        }}
      >
        {props.face}
      </ControlButton>
      {open ? (
        <div
          id={menuId}
          role="menu"
          aria-label={name}
          className="player-popover player-menu"
          onKeyDown={onMenuKey}
        >
          {options.map((option, index) => (
            <button
              key={option.value}
              ref={(item) => {
                items.current[index] = item;
              }}
              type="button"
              role="menuitemradio"
              aria-checked={index === chosen}
              tabIndex={-1}
              autoFocus={index === Math.max(chosen, 0)}
              className="player-menu-item"
              onClick={() => {
                closeBack();
                onChoose(option.value);
              }}
            >
              {option.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
