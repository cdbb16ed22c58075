/** Small readers shared by the site parsers: texts, slugs, numbers, links, images and records. */
import { resolveUrl } from '../url.ts';
import type { LinkRef } from './records.ts';

export type MaybeElement = Element | null | undefined;

/** Elements whose content a reader never sees as text: code, styles, inert and fallback markup. */
const HIDDEN_CONTENT = new Set(['script', 'style', 'template', 'noscript']);
const HIDDEN_CONTENT_SELECTOR = [...HIDDEN_CONTENT].join(',');

function hiddenContent(node: Node): boolean {
  return node.nodeType === node.ELEMENT_NODE && HIDDEN_CONTENT.has((node as Element).localName);
}

/**
 * The text a reader sees in an element: its text content without hidden content. An element
 * that holds no hidden content (most do) gives the parser's own text content; otherwise the tree
 * is walked without recursion, so however deeply a page nests its elements the walk cannot
 * overflow.
 */
export function visibleText(element: MaybeElement): string {
  if (!element || hiddenContent(element)) return '';
  if (!element.firstElementChild || !element.querySelector(HIDDEN_CONTENT_SELECTOR)) {
    return element.textContent ?? '';
  }
  let text = '';
  let node: Node | null = element.firstChild;
  while (node) {
    if (node.nodeType === node.TEXT_NODE || node.nodeType === node.CDATA_SECTION_NODE) {
      text += node.nodeValue ?? '';
    }
    if (node.firstChild && !hiddenContent(node)) {
      node = node.firstChild;
      continue;
    }
    while (node && node !== element && !node.nextSibling) node = node.parentNode;
    node = node === element || !node ? null : node.nextSibling;
  }
  return text;
}

/**
 * An address read from a page (a link, a poster, a player), made absolute against the page the
 * node came from. Null for an absent or empty address, one that does not parse, and one that is
 * not http or https.
 */
export function pageAddress(link: string | null | undefined, node: Node): string | null {
  return resolveUrl(link, node.baseURI);
}

/**
 * The element's text with white space trimmed at both ends; empty for a missing element. With a
 * pattern (without the g flag), a matching text gives the pattern's first capture, trimmed, and
 * a text that does not match is kept whole.
 */
export function elementText(element: MaybeElement, pattern?: RegExp): string {
  const text = visibleText(element).trim();
  if (!pattern) return text;
  const match = pattern.exec(text);
  return match ? (match[1] ?? '').trim() : text;
}

/** The element's text with runs of white space made one space and trimmed; null when empty. */
export function cleanText(element: MaybeElement): string | null {
  const text = visibleText(element).replace(/\s+/g, ' ').trim();
  return text === '' ? null : text;
}

/**
 * The last non-empty piece of a link split at "/", taken from the text as written: the link is
 * not resolved, so a query or fragment at its end stays part of the slug.
 */
export function slugOf(link: string | null | undefined): string {
  const text = link ?? '';
  let end = text.length;
  while (end > 0 && text[end - 1] === '/') end--;
  return text.slice(text.lastIndexOf('/', end - 1) + 1, end);
}

/**
 * The integer at the start of a text, read in base 10: leading white space and a sign are
 * allowed and reading stops at the first non-digit ('12 Episode' and '12.5' give 12).
 */
export function leadingInteger(text: string): number | null {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
}

/** The image's "data-src" when non-empty, else its "src" when non-empty, else empty; unresolved. */
export function imageAddress(image: MaybeElement): string {
  return image?.getAttribute('data-src') || image?.getAttribute('src') || '';
}

/** A link as slug and text; null when either is empty. */
export function linkRefOf(link: Element): LinkRef | null {
  const id = slugOf(link.getAttribute('href'));
  const title = elementText(link);
  return id && title ? { id, title } : null;
}

/** A field of a parsed JSON value; undefined when the value is not an object. */
export function fieldOf(value: unknown, name: string): unknown {
  return typeof value === 'object' && value !== null
    ? (value as Record<string, unknown>)[name]
    : undefined;
}

/** Standard base64 decoded with every byte read as one character; null when it does not decode. */
export function decodeBase64(text: string): string | null {
  try {
    return atob(text);
  } catch {
    return null;
  }
}

/** The values that are not null, in order. */
export function present<T>(values: (T | null)[]): T[] {
  return values.filter((value): value is T => value !== null);
}

/** An empty text as null. */
export function textOrNull(text: string): string | null {
  return text === '' ? null : text;
}
