import type { Download, DownloadList } from '../downloads.ts';

/** A download as the host lists it: a finished episode unless `fields` say otherwise. */
export function downloadOf(fields: Partial<Download> = {}): Download {
  return {
    id: 1,
    kind: 'episode',
    itemId: 'ksatria-episode-12',
    seriesId: '',
    title: 'Ksatria',
    number: '12',
    poster: '',
    state: 'done',
    error: '',
    doneBytes: 10,
    totalBytes: 10,
    pages: 0,
    speed: 0,
    ...fields,
  };
}

/** The host's list holding `items`, at `revision`. */
export function downloadListOf(items: Download[], revision = 1): DownloadList {
  return { folder: '/home/a/Downloads/Sorvani', items, usedBytes: 0, revision };
}
