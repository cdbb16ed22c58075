/** The screen of a manga title. */
export function mangaPath(mangaId: string): string {
  return `/manga/${mangaId}`;
}

/** The reader of a chapter. */
export function readPath(chapterId: string): string {
  return `/read/${chapterId}`;
}
