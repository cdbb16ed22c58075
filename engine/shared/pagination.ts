/** Paged lists that the sites address by a "page/{n}/" path or only know to go on. */
import type { Pagination } from './records.ts';

/** A list's path for a page: the list's own path for page 1 or less, else its "page/{n}/". */
export function pagedPath(listPath: string, page: number): string {
  return page > 1 ? `${listPath}page/${page}/` : listPath;
}

/** Where a page of a list without page numbers stands: only whether another page follows is known. */
export function openEndedPagination(page: number, hasFurtherPage: boolean): Pagination {
  const prevPage = page > 1 ? page - 1 : null;
  const nextPage = hasFurtherPage ? page + 1 : null;
  return {
    currentPage: page,
    prevPage,
    hasPrevPage: prevPage !== null,
    nextPage,
    hasNextPage: nextPage !== null,
    totalPages: null,
  };
}
