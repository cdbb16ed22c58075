/**
 * The episode page: its heading, navigation, default player and mirrors. Every server request
 * needs the one-time nonce that the page's script fetches from the form endpoint, so the nonce
 * is asked for the same way; without it the episode offers no servers.
 */
import { ApiError } from '../apiError.ts';
import { fetchDocument, postForm } from '../fetch.ts';
import { animeSiteOrigin, formEndpointUrl } from '../registry.ts';
import { parseUrl, resolveUrl } from '../url.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { decodeBase64, elementText, fieldOf, present, slugOf } from '../shared/parse.ts';
import type { EpisodeDetail, StreamServer } from './records.ts';
import { sitePage } from './site.ts';

const episodePath = (id: string) => `/episode/${encodeURIComponent(id)}/`;

const HEADING = '.venutama h1.posttl';
const NAVIGATION_LINK = '.flir a';
const DEFAULT_PLAYER = '.player-embed iframe';
/** Each mirror's "data-content" is a base64 JSON record of its server request. */
const MIRROR = '.mirrorstream ul li a[data-content]';
/** Actions the page's script posts; the first is the server action, the second the nonce's. */
const SCRIPT_ACTION = /action:"([^"]+)"/g;
const PREVIOUS = /prev/i;
const NEXT = /next/i;
/** The site's own embed host, whose players do not play outside the site. */
const OWN_EMBED_HOST = 'desustream';

/** Mirrors that are never offered, tested against the mirror's label. */
export const EXCLUDED_MIRRORS = /^(odcdn|odstream|ondesu|vidhide)/i;

const NOT_FOUND = 'Episode tidak ditemukan.';
/** The episode's content column and its player area. */
const EPISODE_MARKS = '.venutama, .player-area';

/** The distinct actions named in the page's markup, scripts included, in order of appearance. */
export function findActions(document: Document): string[] {
  const markup = document.documentElement.outerHTML;
  return [...new Set(Array.from(markup.matchAll(SCRIPT_ACTION), (match) => match[1]))];
}

/** The server request a mirror stands for; null when it is not base64 of a JSON object. */
function mirrorRecord(content: string): Record<string, unknown> | null {
  const text = decodeBase64(content);
  if (text === null) return null;
  try {
    const record: unknown = JSON.parse(text);
    return typeof record === 'object' && record !== null && !Array.isArray(record)
      ? (record as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** What every server request of one episode page carries besides the mirror's own fields. */
export interface ServerRequest {
  nonce: string;
  action: string;
  referer: string;
}

/**
 * The page's mirrors as servers, in page order, leaving out excluded ones and those whose record
 * does not decode. The token is the mirror's record followed by the request's fields; a record
 * field of the same name takes the request's value where it stands.
 */
export function readMirrors(document: Document, request: ServerRequest): StreamServer[] {
  return present(
    Array.from(document.querySelectorAll(MIRROR), (mirror) => {
      const name = elementText(mirror);
      if (EXCLUDED_MIRRORS.test(name)) return null;
      const record = mirrorRecord(mirror.getAttribute('data-content') ?? '');
      if (!record) return null;
      const quality = record.q == null ? '' : String(record.q);
      const token = JSON.stringify({ ...record, ...request });
      return { name, quality, token };
    }),
  );
}

function isOwnEmbedHost(address: string): boolean {
  return parseUrl(address)?.hostname.includes(OWN_EMBED_HOST) ?? false;
}

function slugOrNull(link: Element | undefined): string | null {
  return slugOf(link?.getAttribute('href')) || null;
}

/** The page's episode detail, given the nonce obtained for it (empty when none). */
export function parseEpisode(
  document: Document,
  id: string,
  request: ServerRequest,
): EpisodeDetail {
  const title = elementText(document.querySelector(HEADING));
  requirePageMarks(document, title !== '', EPISODE_MARKS, 'otakudesu');
  if (!title) throw new ApiError(NOT_FOUND, 404);
  const links = [...document.querySelectorAll(NAVIGATION_LINK)];
  const player = resolveUrl(
    document.querySelector(DEFAULT_PLAYER)?.getAttribute('src'),
    animeSiteOrigin(),
  );
  return {
    id,
    title,
    animeId: slugOrNull(links.find((link) => link.getAttribute('href')?.includes('/anime/'))),
    defaultStreamUrl: player && !isOwnEmbedHost(player) ? player : null,
    prevEpisodeId: slugOrNull(links.find((link) => PREVIOUS.test(elementText(link)))),
    nextEpisodeId: slugOrNull(links.find((link) => NEXT.test(elementText(link)))),
    servers: request.nonce ? readMirrors(document, request) : [],
  };
}

/** The nonce the form endpoint hands out for the page; empty when the request fails. */
async function requestNonce(
  nonceAction: string,
  referer: string,
  signal: AbortSignal | undefined,
): Promise<string> {
  try {
    const answer = await postForm(formEndpointUrl(), { action: nonceAction }, referer, signal);
    const nonce = fieldOf(answer, 'data');
    return typeof nonce === 'string' ? nonce : '';
  } catch (error) {
    if (signal?.aborted) throw error;
    return '';
  }
}

/** An episode page with its servers; the nonce is requested before the page is read. */
export async function fetchEpisode(id: string, signal?: AbortSignal): Promise<EpisodeDetail> {
  const referer = sitePage(episodePath(id));
  const document = await fetchDocument(referer, signal);
  const [action = '', nonceAction = ''] = findActions(document);
  const nonce = nonceAction ? await requestNonce(nonceAction, referer, signal) : '';
  return parseEpisode(document, id, { nonce, action, referer });
}
