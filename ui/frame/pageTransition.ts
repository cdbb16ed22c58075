import { NavigationType } from 'react-router';
import { NAV_ITEMS } from './navigation.ts';

export type PageTransition = 'page-from-right' | 'page-from-left' | 'page-fade';

/** The enter animation chosen for a path. */
export interface ChosenTransition {
  path: string;
  transition: PageTransition | null;
}

/** What the frame knows about the entry now shown. */
export interface ShownEntry {
  path: string;
  /** The `swipe` value the entry's history state carries, when it carries one. */
  swipe: unknown;
  navigationType: NavigationType;
}

const NAV_PATHS = new Set(NAV_ITEMS.map((item) => item.to));

/**
 * The enter animation of the content box. It is chosen once per change of path and kept while
 * the path stays; the first page shown has none.
 */
export function pageTransitionClass(
  remembered: ChosenTransition | null,
  entry: ShownEntry,
): ChosenTransition {
  if (remembered === null) return { path: entry.path, transition: null };
  if (remembered.path === entry.path) return remembered;
  return { path: entry.path, transition: chooseTransition(remembered.path, entry) };
}

function chooseTransition(previousPath: string, entry: ShownEntry): PageTransition {
  if (entry.swipe === 'next') return 'page-from-right';
  if (entry.swipe === 'previous') return 'page-from-left';
  if (NAV_PATHS.has(previousPath) && NAV_PATHS.has(entry.path)) return 'page-fade';
  if (entry.navigationType === NavigationType.Pop) return 'page-from-left';
  return 'page-from-right';
}
