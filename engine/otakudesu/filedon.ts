/**
 * The filedon video host. Its player pages carry the video's own address in a "data-page"
 * record, so its streams can play in the media element instead of a frame.
 */
import { parseUrl } from '../url.ts';
import { fieldOf } from './parse.ts';

/** The video host's domain; its own host and every subdomain count. */
export const FILEDON_DOMAIN = 'filedon.co';

/** The element whose "data-page" attribute holds the player page's JSON record. */
const PAGE_RECORD = '[data-page]';
const PLAYABLE_MIME_TYPE = 'video/mp4';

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
