// Loaded into the running application by the downloads benchmark: queues downloads as the watch
// screen's "Unduh" does and notes, for each, when it was asked for, when the list first shows its
// progress and how it ended.
import {
  DOWNLOADS_CHANGED,
  enqueueDownload,
  listen,
  removeDownload,
  type DownloadList,
} from '../../bridge/index.ts';

interface Timings {
  /** Wall-clock time (ms since the epoch) at which the download was asked for. */
  askedAt: number;
  firstProgressMs: number | null;
  done: boolean;
  failure: string | null;
}

const timings = new Map<number, Timings>();
let listening: Promise<unknown> | null = null;

function heard(list: DownloadList) {
  for (const item of list.items) {
    const entry = timings.get(item.id);
    if (!entry) continue;
    if (entry.firstProgressMs === null && item.doneBytes > 0) {
      entry.firstProgressMs = Date.now() - entry.askedAt;
    }
    if (item.state === 'done') entry.done = true;
    if (item.state === 'failed') entry.failure = item.error;
  }
}

/** Queues `url` as episode `number`; answers the item's id and when it was asked for. */
async function start(url: string, number: string): Promise<{ id: number; askedAt: number }> {
  listening ??= listen<DownloadList>(DOWNLOADS_CHANGED, heard);
  await listening;
  const askedAt = Date.now();
  const item = await enqueueDownload({
    kind: 'episode',
    url,
    title: 'Benchmark',
    number,
    itemId: `benchmark-episode-${number}`,
  });
  timings.set(item.id, { askedAt, firstProgressMs: null, done: false, failure: null });
  return { id: item.id, askedAt };
}

Object.assign(window, {
  __sorvaniDownloadsBench: {
    start,
    timings: (id: number) => timings.get(id) ?? null,
    remove: (id: number) => removeDownload(id),
  },
});
