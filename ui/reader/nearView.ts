import { createContext, useContext, useEffect, useState, type RefObject } from 'react';

/**
 * How far beyond the visible part of the scroll area a page still counts as near, as a share of
 * the area's height above and below it. Pages farther away let go of their pictures.
 */
export const NEAR_VIEW_MARGIN = '300% 0px';

/** Near or not, with the element's height at that moment. */
type NearChange = (near: boolean, height: number) => void;

type Watch = (element: Element, onChange: NearChange) => () => void;

/** One observer for every page of a strip: tells each page whether it is near the view. */
export function createNearViewWatch(root: Element | null): Watch {
  const listeners = new Map<Element, NearChange>();
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries)
        listeners.get(entry.target)?.(entry.isIntersecting, entry.boundingClientRect.height);
    },
    { root, rootMargin: NEAR_VIEW_MARGIN },
  );
  return (element, onChange) => {
    listeners.set(element, onChange);
    observer.observe(element);
    return () => {
      observer.unobserve(element);
      listeners.delete(element);
    };
  };
}

export const NearViewContext = createContext<Watch | null>(null);

/**
 * Whether the element is near the view (true until the strip's observer says otherwise), and its
 * height when it last went far.
 */
export function useNearView(element: RefObject<Element | null>): {
  near: boolean;
  farHeight: number;
} {
  const watch = useContext(NearViewContext);
  const [state, setState] = useState({ near: true, farHeight: 0 });
  useEffect(() => {
    if (!watch || !element.current) return;
    return watch(element.current, (near, height) =>
      setState((last) => (near ? { ...last, near } : { near, farHeight: height })),
    );
  }, [watch, element]);
  return state;
}
