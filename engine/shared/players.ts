/**
 * Players of the anime sites. Both sites hand out player frames as markup, and both host
 * players on the filedon video host, whose player pages carry the video's own address in a
 * "data-page" record, so such a player can play in the media element instead of a frame.
 */
import { fetchDocument, SOURCE_USER_AGENT } from '../fetch.ts';
import { parseUrl } from '../url.ts';
import { fieldOf } from './parse.ts';
import type { StreamSource } from './records.ts';

/** The video host's domain; its own host and every subdomain count. */
export const FILEDON_DOMAIN = 'filedon.co';

/** The player frame in markup that a site hands out for a server or a mirror. */
const PLAYER_FRAME = 'iframe[src]';

/** The element whose "data-page" attribute holds the player page's JSON record. */
const PAGE_RECORD = '[data-page]';
const PLAYABLE_MIME_TYPE = 'video/mp4';

/**
 * The "src" of the first player frame in markup, unresolved; null when there is none or it is
 * empty. The markup is parsed as the web view would parse it, which reads any markup in one pass.
 */
export function playerFrameSrc(markup: string): string | null {
  const frame = new DOMParser().parseFromString(markup, 'text/html').querySelector(PLAYER_FRAME);
  return frame?.getAttribute('src') || null;
}

/** Whether the address lies on the filedon video host; false for an unparsable address. */
export function isFiledonUrl(address: string): boolean {
  const host = parseUrl(address)?.hostname;
  if (!host) return false;
  return host === FILEDON_DOMAIN || host.endsWith(`.${FILEDON_DOMAIN}`);
}

/**
 * The https video address of a filedon player page: `props.url` of its record, provided the
 * record names no mime type (`props.files.mime_type`) or names "video/mp4". Null otherwise, and
 * for a page without a readable record.
 */
export function directVideoUrl(document: Document): string | null {
  let record: unknown = {};
  const holder = document.querySelector(PAGE_RECORD);
  try {
    if (holder) record = JSON.parse(holder.getAttribute('data-page') ?? '');
  } catch {
    return null;
  }
  const props = fieldOf(record, 'props');
  const url = fieldOf(props, 'url');
  const mimeType = fieldOf(fieldOf(props, 'files'), 'mime_type');
  const playable = typeof mimeType !== 'string' || mimeType === PLAYABLE_MIME_TYPE;
  return typeof url === 'string' && url.startsWith('https://') && playable ? url : null;
}

/**
 * What plays behind a player address: the video file of a filedon player whose page names a
 * playable one, else the player itself in a frame. A page that fails to load leaves the player
 * embedded; a cancellation is passed on.
 */
export async function playableSource(player: string, signal?: AbortSignal): Promise<StreamSource> {
  if (isFiledonUrl(player)) {
    try {
      const video = directVideoUrl(await fetchDocument(player, signal));
      if (video) return { kind: 'video', url: video };
    } catch (error) {
      if (signal?.aborted) throw error;
    }
  }
  return { kind: 'embed', url: player };
}

/**
 * The request headers a direct video's host expects from a program other than the web view: the
 * host's own origin as the referrer, and the engine's user agent.
 */
export function videoRequestHeaders(address: string): { referer?: string; userAgent: string } {
  const origin = parseUrl(address)?.origin;
  return { ...(origin ? { referer: `${origin}/` } : {}), userAgent: SOURCE_USER_AGENT };
}
