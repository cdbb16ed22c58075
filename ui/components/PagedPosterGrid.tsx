import { useEffect, useRef, type ReactNode } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { ChevronLeft, ChevronRight, SearchX } from 'lucide-react';
import type { PagedList } from '../../engine/shared/records.ts';
import { EmptyState } from './EmptyState.tsx';
import { ErrorNotice } from './ErrorNotice.tsx';
import { PosterGridSkeleton } from './PosterGridSkeleton.tsx';

interface PagedPosterGridProps<T extends { id: string }> {
  query: UseQueryResult<PagedList<T>, Error>;
  /** The page the screen asked for, counted from 1. */
  page: number;
  onPageChange: (page: number) => void;
  renderItem: (item: T) => ReactNode;
  emptyTitle?: string;
}

/** A list query's page as a poster grid, with its loading, failure and empty forms and a pager. */
export function PagedPosterGrid<T extends { id: string }>({
  query,
  page,
  onPageChange,
  renderItem,
  emptyTitle = 'Tidak ada anime yang ditemukan.',
}: PagedPosterGridProps<T>) {
  const wrapper = useRef<HTMLDivElement>(null);
  const shownPage = useRef(page);

  useEffect(() => {
    if (shownPage.current === page) return;
    shownPage.current = page;
    wrapper.current?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, [page]);

  return (
    <div ref={wrapper} className="paged-grid">
      <PagedPosterGridBody
        query={query}
        page={page}
        onPageChange={onPageChange}
        renderItem={renderItem}
        emptyTitle={emptyTitle}
      />
    </div>
  );
}

function PagedPosterGridBody<T extends { id: string }>({
  query,
  page,
  onPageChange,
  renderItem,
  emptyTitle,
}: Required<PagedPosterGridProps<T>>) {
  if (query.isPending) return <PosterGridSkeleton count={12} />;
  if (query.isError) {
    return <ErrorNotice message={query.error.message} onRetry={() => void query.refetch()} />;
  }
  const { items, pagination } = query.data;
  if (items.length === 0) return <EmptyState icon={SearchX} title={emptyTitle} />;
  return (
    <>
      <div className="poster-grid paged-grid-items" aria-busy={query.isFetching}>
        {items.map((item) => (
          <div key={item.id}>{renderItem(item)}</div>
        ))}
      </div>
      {pagination ? (
        <nav aria-label="Paginasi" className="pagination">
          <button
            type="button"
            className="btn btn-secondary"
            disabled={!pagination.hasPrevPage}
            onClick={() => onPageChange(page - 1)}
          >
            <ChevronLeft size={18} /> Sebelumnya
          </button>
          <span className="pagination-status">
            Halaman {pagination.currentPage}
            {pagination.totalPages !== null ? ` dari ${pagination.totalPages}` : null}
          </span>
          <button
            type="button"
            className="btn btn-secondary"
            disabled={!pagination.hasNextPage}
            onClick={() => onPageChange(page + 1)}
          >
            Berikutnya <ChevronRight size={18} />
          </button>
        </nav>
      ) : null}
    </>
  );
}
