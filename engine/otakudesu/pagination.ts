/** The page bar under the site's lists. */
import { pageMarkerNumber, pageNumberOf } from './parse.ts';
import type { Pagination } from './records.ts';

const PAGE_BAR = '.pagination .pagenavix';
const CURRENT_PAGE = '.page-numbers.current';
const NEXT_PAGE = '.page-numbers.next';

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
