/**
 * The marks of a real page: each page the parsers read has structure of its own (the container
 * that holds the records even when there are none, the site's own "no results" text) that a
 * changed page, or another site's page at the same address, lacks. A page that yields nothing
 * and shows none of its kind's marks is a page the engine cannot read, not an empty one.
 */
import { layoutError } from '../apiError.ts';
import type { SiteKey } from '../sites.ts';

/** The marks of one kind of page, as one selector list: any one of them is enough. */
export type PageMarks = string;

export function hasPageMarks(document: Document, marks: PageMarks): boolean {
  return document.querySelector(marks) !== null;
}

/**
 * Fails with the `layout` error when the page yielded nothing and shows none of its marks; a page
 * that yielded records, or that shows its marks, passes.
 */
export function requirePageMarks(
  document: Document,
  yielded: boolean,
  marks: PageMarks,
  site: SiteKey,
): void {
  if (!yielded && !hasPageMarks(document, marks)) throw layoutError(site, document.baseURI);
}
