/** Parses an absolute URL, or a relative one against `base`; null when either does not parse. */
export function parseUrl(text: string, base?: string): URL | null {
  try {
    return new URL(text, base);
  } catch {
    return null;
  }
}

/**
 * Resolves a link read from a page against the page's address, as a browser would. Only http
 * and https results count: script, mail and data links, empty links and links that do not
 * parse give null.
 */
export function resolveUrl(link: string | null | undefined, base: string): string | null {
  if (!link) return null;
  const url = parseUrl(link, base);
  if (!url || (url.protocol !== 'https:' && url.protocol !== 'http:')) return null;
  return url.href;
}
