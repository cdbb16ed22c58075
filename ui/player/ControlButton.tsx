import type { ComponentProps, MouseEvent } from 'react';

/** A pointer press that leaves focus where it was. */
const keepFocus = (event: MouseEvent) => event.preventDefault();

/**
 * A button of the player's control bar. A pointer press leaves focus where it was, so that the
 * player's keys go on acting after a click; the keyboard reaches it as any button.
 */
export function ControlButton({ className, ...props }: ComponentProps<'button'>) {
  return (
    <button
      type="button"
      className={className ? `player-button ${className}` : 'player-button'}
      onMouseDown={keepFocus}
      {...props}
    />
  );
}
