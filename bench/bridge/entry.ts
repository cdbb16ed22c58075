// Loaded into the running application by the bridge benchmark: times commands and host HTTP
// bodies in the page itself, through the same bridge modules the interface bundles. The page's
// clock ticks in whole milliseconds, so work is timed in batches and answered per item.
import { hostFetch } from '../../bridge/http.ts';
import { invoke } from '../../bridge/ipc.ts';

/** The commands one traced fetch sent, summed by name. */
type CommandSums = Record<string, { calls: number; ms: number; bytes: number }>;

/** Runs `work` `batches` × `batchSize` times in turn; the mean milliseconds of each batch. */
async function timeBatches(
  work: () => Promise<unknown>,
  batches: number,
  batchSize: number,
): Promise<number[]> {
  const times: number[] = [];
  for (let batch = 0; batch < batches; batch++) {
    const start = performance.now();
    for (let i = 0; i < batchSize; i++) await work();
    times.push((performance.now() - start) / batchSize);
  }
  return times;
}

/** Fetches through the host's HTTP service, or with the web view's own fetch as a reference. */
type Fetcher = 'host' | 'page';

async function fetchBody(url: string, size: number, fetcher: Fetcher = 'host'): Promise<void> {
  const response = await (fetcher === 'host' ? hostFetch(url) : fetch(url, { cache: 'no-store' }));
  const length = (await response.arrayBuffer()).byteLength;
  if (length !== size) throw new Error(`body of ${length} bytes, expected ${size}`);
}

/** Calls a command that answers at once. */
function roundTrips(command: string, batches: number, batchSize: number): Promise<number[]> {
  return timeBatches(() => invoke(command), batches, batchSize);
}

/** Fetches `url` and reads its body to the end, `count` times. */
function fetchBodies(
  fetcher: Fetcher,
  url: string,
  size: number,
  count: number,
): Promise<number[]> {
  return timeBatches(() => fetchBody(url, size, fetcher), 1, count);
}

/**
 * Fetches `url` `count` times with every command timed at the page's fetch, from sending to the
 * whole answer read; answers each command's mean per fetch.
 */
async function traceFetches(url: string, size: number, count: number): Promise<CommandSums> {
  const sums: CommandSums = {};
  const plainFetch = window.fetch;
  window.fetch = async (input, init) => {
    const start = performance.now();
    const response = await plainFetch(input, init);
    const bytes = (await response.clone().arrayBuffer()).byteLength;
    const sum = (sums[String(input).split('/').pop() ?? ''] ??= { calls: 0, ms: 0, bytes: 0 });
    sum.calls += 1 / count;
    sum.ms += (performance.now() - start) / count;
    sum.bytes += bytes / count;
    return response;
  };
  try {
    for (let i = 0; i < count; i++) await fetchBody(url, size);
    return sums;
  } finally {
    window.fetch = plainFetch;
  }
}

Object.assign(window, { __sorvaniBridgeBench: { roundTrips, fetchBodies, traceFetches } });
