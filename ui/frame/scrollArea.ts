import { createContext, useContext, type RefObject } from 'react';

const NO_AREA: RefObject<HTMLElement | null> = { current: null };

export const ScrollAreaContext = createContext<RefObject<HTMLElement | null>>(NO_AREA);

/** The frame's scroll area: the `main` element that scrolls every screen's content. */
export function useScrollArea(): RefObject<HTMLElement | null> {
  return useContext(ScrollAreaContext);
}
