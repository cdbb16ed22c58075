// Loaded into the running application by the downloads benchmark: queues one download as the
// watch screen's "Unduh" does and notes when the list first shows its progress and its end.
import {
  DOWNLOADS_CHANGED,
  enqueueDownload,
  listen,
  type DownloadList,
} from '../../bridge/index.ts';

interface Timings {
  firstProgressMs: number | null;
  doneMs: number | null;
  failure: string | null;
}

const timings: Timings = { firstProgressMs: null, doneMs: null, failure: null };

/** Queues `url` and answers once the host has taken it; the timings fill in as events come. */
async function start(url: string): Promise<number> {
  const started = performance.now();
  await listen<DownloadList>(DOWNLOADS_CHANGED, (list) => {
    const item = list.items[0];
    if (!item) return;
    if (timings.firstProgressMs === null && item.doneBytes > 0) {
      timings.firstProgressMs = performance.now() - started;
    }
    if (timings.doneMs === null && item.state === 'done')
      timings.doneMs = performance.now() - started;
    if (item.state === 'failed') timings.failure = item.error;
  });
  const item = await enqueueDownload({
    kind: 'episode',
    url,
    title: 'Benchmark',
    number: '1',
    itemId: 'benchmark-episode-1',
  });
  return item.id;
}

Object.assign(window, { __sorvaniDownloadsBench: { start, timings: () => timings } });
