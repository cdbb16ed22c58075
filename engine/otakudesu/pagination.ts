/** The page bar under the site's lists. */
import { visibleText, type MaybeElement } from '../shared/parse.ts';
import type { Pagination } from '../shared/records.ts';

const PAGE_BAR = '.pagination .pagenavix';
const CURRENT_PAGE = '.page-numbers.current';
const NEXT_PAGE = '.page-numbers.next';
const PAGE_IN_HREF = /page\/(\d+)\//;

/** A positive whole number written alone (white space around it allowed), else null. */
function positiveNumber(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value > 0 ? value : null;
}

/**
 * The page a page-bar element stands for: the number in its "href" (".../page/3/"), else the
 * number its whole text reads as. Zero, anything else and a missing element give null.
 */
export function pageNumberOf(element: MaybeElement): number | null {
  if (!element) return null;
  const match = PAGE_IN_HREF.exec(element.getAttribute('href') ?? '');
  return positiveNumber(match ? match[1] : visibleText(element));
}

/** The number the text of a page marker reads as, or null. */
function pageMarkerNumber(element: MaybeElement): number | null {
  return positiveNumber(visibleText(element));
}

/**
 * Reads the page bar; null when the page has none. The current page is the bar's marker, or the
 * requested page when the marker does not read as a page. The last page is the bar's last
 * element, or the one before it when the last is the next link; when that is no page (an
 * ellipsis), the current page stands in.
 */
export function readPagination(document: Document, requestedPage: number): Pagination | null {
  const bar = document.querySelector(PAGE_BAR);
  if (!bar) return null;
  const currentPage = pageMarkerNumber(bar.querySelector(CURRENT_PAGE)) ?? requestedPage;
  const next = bar.querySelector(NEXT_PAGE);
  const nextPage = pageNumberOf(next);
  const prevPage = currentPage > 1 ? currentPage - 1 : null;
  let last = bar.lastElementChild;
  if (last && last === next) last = last.previousElementSibling;
  return {
    currentPage,
    prevPage,
    hasPrevPage: prevPage !== null,
    nextPage,
    hasNextPage: nextPage !== null,
    totalPages: pageNumberOf(last) ?? currentPage,
  };
}
