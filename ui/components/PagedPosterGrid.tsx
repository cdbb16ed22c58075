import type { ReactNode } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { SearchX } from 'lucide-react';
import { siteFailureOf } from '../../engine/apiError.ts';
import type { PagedList } from '../../engine/shared/records.ts';
import { EmptyState } from './EmptyState.tsx';
import { ErrorNotice } from './ErrorNotice.tsx';
import { QueryStates } from './QueryStates.tsx';
import { Pager, usePageScroll } from './Pager.tsx';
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
  const wrapper = usePageScroll<HTMLDivElement>(page);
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
  return (
    <QueryStates
      query={query}
      skeleton={<PosterGridSkeleton count={12} />}
      renderFailure={({ error, retry }) => (
        // A page that failed keeps the way back to the pages before it.
        <>
          <ErrorNotice message={error.message} onRetry={retry} site={siteFailureOf(error)} />
          {page > 1 ? (
            <Pager
              current={page}
              total={null}
              hasPrevious
              hasNext={false}
              onPrevious={() => onPageChange(page - 1)}
              onNext={() => onPageChange(page + 1)}
            />
          ) : null}
        </>
      )}
    >
      {({ items, pagination }) =>
        items.length === 0 ? (
          <EmptyState icon={SearchX} title={emptyTitle} />
        ) : (
          <>
            <div className="poster-grid paged-grid-items" aria-busy={query.isFetching}>
              {items.map((item) => (
                <div key={item.id}>{renderItem(item)}</div>
              ))}
            </div>
            {pagination ? (
              <Pager
                current={pagination.currentPage}
                total={pagination.totalPages}
                hasPrevious={pagination.hasPrevPage}
                hasNext={pagination.hasNextPage}
                onPrevious={() => onPageChange(page - 1)}
                onNext={() => onPageChange(page + 1)}
              />
            ) : null}
          </>
        )
      }
    </QueryStates>
  );
}
