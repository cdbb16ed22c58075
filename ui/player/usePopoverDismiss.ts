import { useEffect, type RefObject } from 'react';

/**
 * Closes an open popover of the control bar when the pointer presses outside `root` (its button
 * and panel), focus moves out of it, or Escape is pressed.
 */
export function usePopoverDismiss(
  root: RefObject<HTMLElement | null>,
  open: boolean,
  close: () => void,
): void {
  useEffect(() => {
    const element = root.current;
    if (!open || !element) return;
    const outside = (target: EventTarget | null) =>
      target instanceof Node && !element.contains(target);
    const onPointer = (event: PointerEvent) => {
      if (outside(event.target)) close();
    };
    const onFocusOut = (event: FocusEvent) => {
      if (outside(event.relatedTarget)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey);
    element.addEventListener('focusout', onFocusOut);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey);
      element.removeEventListener('focusout', onFocusOut);
    };
  }, [root, open, close]);
}
