/** Small readers of the manga site's markup: slugs, posters and the info table. */
import { mangaSiteOrigin } from '../registry.ts';
import { cleanText, imageAddress, slugOf } from '../shared/parse.ts';
import { parseUrl, resolveUrl } from '../url.ts';

/** What every identifier of the site looks like. */
const SLUG = /^[a-z0-9][a-z0-9-]*$/i;
/** Links are resolved against this origin only to read their path; no real link uses it. */
const PLACEHOLDER_ORIGIN = 'https://komiku.invalid';
const THUMBNAIL_QUERY = '?w=300';
/** A path that URL parsing leaves as written: no dot segments, escapes, query or odd characters. */
const PLAIN_PATH = /^\/[A-Za-z0-9/-]*$/;
/** The scheme and host of an absolute http or https link, up to its path. */
const LINK_ORIGIN = /^https?:\/\/[^/?#\\]*/;
/** Each origin text seen and whether URL parsing leaves it as written; a few suffice. */
const plainOrigins = new Map<string, boolean>();
const MAX_PLAIN_ORIGINS = 16;

const INFO_ROWS = '.inftable tr';
const INFO_CELL = 'td';
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

/** Whether a text is a slug of the site, and so safe to place in a path as it is. */
export function isMangaSlug(text: string): boolean {
  return SLUG.test(text);
}

/**
 * The slug a link of the site points at: the last non-empty segment of its path, whether the link
 * is absolute or relative; null unless it is made of letters, digits and hyphens only.
 */
export function mangaSlugOf(link: string | null | undefined): string | null {
  if (!link) return null;
  const path = linkPath(link);
  const slug = path === null ? '' : slugOf(path);
  return slug && isMangaSlug(slug) ? slug : null;
}

/**
 * The path of a link of the site, absolute or relative, as URL parsing gives it; null when the
 * link does not parse. The links a page repeats (a root-relative plain path, or a plain path on an
 * origin already seen written as URL parsing writes it) are read without parsing each.
 */
function linkPath(link: string): string | null {
  if (PLAIN_PATH.test(link) && !link.startsWith('//')) return link;
  const origin = LINK_ORIGIN.exec(link)?.[0];
  if (origin !== undefined && PLAIN_PATH.test(link.slice(origin.length))) {
    let plain = plainOrigins.get(origin);
    if (plain === undefined) {
      plain = parseUrl(`${origin}/`)?.href === `${origin}/`;
      if (plainOrigins.size < MAX_PLAIN_ORIGINS) plainOrigins.set(origin, plain);
    }
    if (plain) return link.slice(origin.length);
  }
  return parseUrl(link, PLACEHOLDER_ORIGIN)?.pathname ?? null;
}

/** The poster's address at thumbnail size: any query it had is replaced by the size. */
export function posterThumbnail(image: Element | null | undefined): string | null {
  const address = resolveUrl(imageAddress(image), mangaSiteOrigin());
  if (!address) return null;
  const url = new URL(address);
  url.search = THUMBNAIL_QUERY;
  return url.href;
}

/** The info table's rows as lower-cased label and value texts, read once per page. */
export type InfoTable = { label: string; value: string | null }[];

export function readInfoTable(document: Document): InfoTable {
  return Array.from(document.querySelectorAll(INFO_ROWS), (row) => {
    const [labelCell, valueCell] = row.querySelectorAll(INFO_CELL);
    return { label: cleanText(labelCell)?.toLowerCase() ?? '', value: cleanText(valueCell) };
  });
}

/**
 * The value of the first info-table row whose label begins with `label` (case ignored); null when
 * there is no such row or its value holds no letter or digit of any script (a lone dash). Takes
 * the page or its table as read by `readInfoTable`.
 */
export function infoTableValue(source: Document | InfoTable, label: string): string | null {
  const table = Array.isArray(source) ? source : readInfoTable(source);
  const wanted = label.toLowerCase();
  const row = table.find((entry) => entry.label.startsWith(wanted));
  return row?.value && LETTER_OR_DIGIT.test(row.value) ? row.value : null;
}
