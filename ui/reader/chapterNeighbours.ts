import type { ChapterRef } from '../../engine/komiku/index.ts';

export interface ChapterNeighbours {
  /** One step older: the entry after this chapter in the newest-first list. */
  previous: ChapterRef | null;
  /** One step newer: the entry before it. */
  next: ChapterRef | null;
  /** The list's title of the chapter, else the chapter page's own, else empty. */
  title: string;
  /** The chapter heads its manga's list. */
  isNewest: boolean;
}

/**
 * Where a chapter stands in its manga's chapter list (newest first). Without the list, or when
 * the chapter is missing from it, it has no neighbours.
 */
export function chapterNeighbours(
  chapters: readonly ChapterRef[] | undefined,
  chapterId: string,
  pageTitle: string | undefined,
): ChapterNeighbours {
  const at = chapters?.findIndex((chapter) => chapter.id === chapterId) ?? -1;
  if (!chapters || at < 0) {
    return { previous: null, next: null, title: pageTitle ?? '', isNewest: false };
  }
  return {
    previous: chapters[at + 1] ?? null,
    next: at > 0 ? chapters[at - 1] : null,
    title: chapters[at].title,
    isNewest: at === 0,
  };
}
