// Loaded into the running application by the bridge benchmark: times commands and host HTTP
// bodies in the page itself, through the same bridge modules the interface bundles. The page's
// clock ticks in whole milliseconds, so work is timed in batches and answered per item.
import { hostFetch } from '../../bridge/http.ts';
import { CALL_HOOK, invoke, type HostCall } from '../../bridge/ipc.ts';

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

/** Adds one timed piece of a traced fetch to `sums`, as a mean over `count` fetches. */
function record(sums: CommandSums, name: string, count: number, ms: number, bytes: number): void {
  const sum = (sums[name] ??= { calls: 0, ms: 0, bytes: 0 });
  sum.calls += 1 / count;
  sum.ms += ms / count;
  sum.bytes += bytes / count;
}

/**
 * Fetches `url` `count` times with every host call timed from sending to its reply (its reply
 * text's length as bytes), the decoding of byte replies, and the whole fetch; answers each
 * piece's mean per fetch.
 */
async function traceFetches(url: string, size: number, count: number): Promise<CommandSums> {
  const sums: CommandSums = {};
  const target = window as unknown as Record<string, HostCall>;
  const plainCall = target[CALL_HOOK];
  const plainDecode = Uint8Array.fromBase64;
  Object.defineProperty(window, CALL_HOOK, {
    configurable: true,
    value: async (command: string, args: string) => {
      const start = performance.now();
      const reply = await plainCall(command, args);
      record(sums, command, count, performance.now() - start, reply.length);
      return reply;
    },
  });
  Uint8Array.fromBase64 = (text: string) => {
    const start = performance.now();
    const bytes = plainDecode(text);
    record(sums, 'base64 decoding', count, performance.now() - start, bytes.length);
    return bytes;
  };
  try {
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await fetchBody(url, size);
      record(sums, 'the whole fetch', count, performance.now() - start, size);
    }
    return sums;
  } finally {
    Object.defineProperty(window, CALL_HOOK, { value: plainCall });
    Uint8Array.fromBase64 = plainDecode;
  }
}

Object.assign(window, { __sorvaniBridgeBench: { roundTrips, fetchBodies, traceFetches } });
