/**
 * The numbered grid of a series' episodes (or a manga's chapters): the kinds it serves, and the
 * rules that order the items and cut them into pages.
 */
import {
  chapterLabel,
  chapterNumberOf,
  episodeLabel,
  episodeNumberOf,
  type LinkRef,
} from '../../engine/shared/index.ts';
import { markChaptersRead, markEpisodesWatched } from '../../library/index.ts';
import { readPath, watchPath } from './paths.ts';

export const EPISODE_PAGE_SIZE = 50;

export type ListKind = 'episode' | 'chapter';

export interface ListKindRules {
  /** The word for one item: "episode", "chapter". */
  unit: string;
  /** The word for a marked item: "ditonton", "dibaca". */
  done: string;
  path: (id: string) => string;
  numberOf: (title: string) => number | null;
  labelOf: (title: string) => string;
  mark: (ids: readonly string[], marked: boolean) => void;
}

export const LIST_KINDS: Readonly<Record<ListKind, ListKindRules>> = {
  episode: {
    unit: 'episode',
    done: 'ditonton',
    path: watchPath,
    numberOf: episodeNumberOf,
    labelOf: episodeLabel,
    mark: markEpisodesWatched,
  },
  chapter: {
    unit: 'chapter',
    done: 'dibaca',
    path: readPath,
    numberOf: chapterNumberOf,
    labelOf: chapterLabel,
    mark: markChaptersRead,
  },
};

/**
 * Oldest first: the source order reversed, then sorted by number when every title has one
 * (equal numbers keep their order); one title without a number leaves the reversed order.
 */
export function ascendingItems(
  items: readonly LinkRef[],
  numberOf: (title: string) => number | null,
): LinkRef[] {
  const reversed = [...items].reverse();
  const numbers = reversed.map((item) => numberOf(item.title));
  if (numbers.some((n) => n === null)) return reversed;
  return reversed
    .map((item, index) => ({ item, number: numbers[index] as number }))
    .sort((a, b) => a.number - b.number)
    .map(({ item }) => item);
}

/** The ascending list in consecutive pages of `EPISODE_PAGE_SIZE`; the last may be shorter. */
export function gridPages(ascending: readonly LinkRef[]): LinkRef[][] {
  const pages: LinkRef[][] = [];
  for (let start = 0; start < ascending.length; start += EPISODE_PAGE_SIZE) {
    pages.push(ascending.slice(start, start + EPISODE_PAGE_SIZE));
  }
  return pages;
}

/** The chosen page; else the page holding the current item; else the last (newest) page. */
export function shownPageIndex(
  pages: readonly (readonly LinkRef[])[],
  chosen: number | null,
  currentId: string | null,
): number {
  if (chosen !== null && chosen < pages.length) return chosen;
  const holding = pages.findIndex((page) => page.some((item) => item.id === currentId));
  return holding >= 0 ? holding : Math.max(0, pages.length - 1);
}

/** "51–100": the numbers of the page's first and last titles, or their positions without. */
export function pageLabel(
  page: readonly LinkRef[],
  index: number,
  numberOf: (title: string) => number | null,
): string {
  const first = numberOf(page[0].title) ?? index * EPISODE_PAGE_SIZE + 1;
  const last = numberOf(page[page.length - 1].title) ?? index * EPISODE_PAGE_SIZE + page.length;
  return first === last ? String(first) : `${first}–${last}`;
}

/** What a grid offers of downloads: its marks, and the way to download items of it. */
export interface GridDownloads {
  /** Ids with a download in any state: offered no second one. */
  known: ReadonlySet<string>;
  /** Ids whose file is there, marked in the grid. */
  done: ReadonlySet<string>;
  start: (items: readonly LinkRef[]) => void;
  /** What the last start could not do, in the user's words. */
  message: string | null;
}
