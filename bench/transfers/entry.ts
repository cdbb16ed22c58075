// Loaded into the running application by the transfers benchmark: opens host HTTP requests whose
// bodies never end and leaves them unread, then cancels them, as a page does that gives up on
// its requests.
import { hostFetch } from '../../bridge/http.ts';

let open: AbortController[] = [];

/** Fetches every address and keeps its response with the body unread; answers how many came. */
async function openBodies(urls: string[]): Promise<number> {
  const controllers = urls.map(() => new AbortController());
  open.push(...controllers);
  const responses = await Promise.all(
    urls.map((url, i) => hostFetch(url, { signal: controllers[i].signal })),
  );
  return responses.filter((response) => response.body !== null).length;
}

/** Cancels every body opened so far. */
function cancelBodies(): number {
  const cancelled = open.length;
  for (const controller of open) controller.abort();
  open = [];
  return cancelled;
}

Object.assign(window, { __sorvaniTransfersBench: { openBodies, cancelBodies } });
