import type { ReaderLayout, ReaderLayoutMap } from './types.ts';

/** The layout of a manga nothing was chosen for while no choice was made at all: the strip. */
export const DEFAULT_READER_LAYOUT: ReaderLayout = {
  mode: 'strip',
  direction: 'rtl',
  shift: false,
  fit: 'height',
};

/** Whether two layouts lay a chapter out alike. */
export function sameReaderLayout(a: ReaderLayout, b: ReaderLayout): boolean {
  return a.mode === b.mode && a.direction === b.direction && a.shift === b.shift && a.fit === b.fit;
}

/**
 * The layout a manga is read in: its own choice, else the choice made last for any manga, else
 * the strip. Without a manga (a chapter whose manga is not known) the last choice holds.
 */
export function readerLayoutOf(layouts: ReaderLayoutMap, mangaId: string | null): ReaderLayout {
  const own = mangaId === null ? undefined : layouts[mangaId];
  let chosen = own;
  if (chosen === undefined) {
    for (const id of Object.keys(layouts)) {
      if (chosen === undefined || layouts[id].updatedAt > chosen.updatedAt) chosen = layouts[id];
    }
  }
  if (chosen === undefined) return DEFAULT_READER_LAYOUT;
  const { mode, direction, shift, fit } = chosen;
  return { mode, direction, shift, fit };
}
