import { markChaptersRead, markEpisodesWatched } from '../../library/index.ts';
import {
  chapterLabel,
  chapterNumberOf,
  episodeLabel,
  episodeNumberOf,
} from '../components/index.ts';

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

/** What an episode list and a chapter list each call their items, and where they lead. */
export const LIST_KINDS: Record<ListKind, ListKindRules> = {
  episode: {
    unit: 'episode',
    done: 'ditonton',
    path: (id) => `/watch/${id}`,
    numberOf: episodeNumberOf,
    labelOf: episodeLabel,
    mark: markEpisodesWatched,
  },
  chapter: {
    unit: 'chapter',
    done: 'dibaca',
    path: (id) => `/read/${id}`,
    numberOf: chapterNumberOf,
    labelOf: chapterLabel,
    mark: markChaptersRead,
  },
};

/** Items of one page of the grid. */
export const EPISODE_PAGE_SIZE = 50;

export interface ListItem {
  id: string;
  title: string;
}

/**
 * The items oldest first: the source order reversed, then sorted by number when every title
 * has one (a stable sort, so equal numbers keep their order).
 */
export function ascendingItems<T extends ListItem>(items: readonly T[], kind: ListKind): T[] {
  const reversed = items.toReversed();
  const numbers = reversed.map((item) => LIST_KINDS[kind].numberOf(item.title));
  if (numbers.some((n) => n === null)) return reversed;
  const order = reversed.map((item, index) => ({ item, n: numbers[index] as number }));
  return order.toSorted((a, b) => a.n - b.n).map(({ item }) => item);
}

/** The ascending list cut into pages of EPISODE_PAGE_SIZE. */
export function pagesOf<T>(ascending: readonly T[]): T[][] {
  const pages: T[][] = [];
  for (let start = 0; start < ascending.length; start += EPISODE_PAGE_SIZE) {
    pages.push(ascending.slice(start, start + EPISODE_PAGE_SIZE));
  }
  return pages;
}

/** "51–100", or one number when the page's first and last agree. */
export function pageLabel(page: readonly ListItem[], index: number, kind: ListKind): string {
  const numberOf = LIST_KINDS[kind].numberOf;
  const first = numberOf(page[0].title) ?? index * EPISODE_PAGE_SIZE + 1;
  const last = numberOf(page[page.length - 1].title) ?? index * EPISODE_PAGE_SIZE + page.length;
  return first === last ? String(first) : `${first}–${last}`;
}
