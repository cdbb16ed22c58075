import { useEffect, useRef } from 'react';
import { ChevronLeft, ChevronRight } from 'lucide-react';

interface PagerProps {
  /** The number the status reads as the current page. */
  current: number;
  /** The number of pages, when known. */
  total: number | null;
  hasPrevious: boolean;
  hasNext: boolean;
  onPrevious: () => void;
  onNext: () => void;
}

/** The step back, the page reached and the step on, below a list shown a page at a time. */
export function Pager({ current, total, hasPrevious, hasNext, onPrevious, onNext }: PagerProps) {
  return (
    <nav aria-label="Paginasi" className="pagination">
      <button
        type="button"
        className="btn btn-secondary"
        disabled={!hasPrevious}
        onClick={onPrevious}
      >
        <ChevronLeft size={18} /> Sebelumnya
      </button>
      <span className="pagination-status">
        Halaman {current}
        {total !== null ? ` dari ${total}` : null}
      </span>
      <button type="button" className="btn btn-secondary" disabled={!hasNext} onClick={onNext}>
        Berikutnya <ChevronRight size={18} />
      </button>
    </nav>
  );
}

/**
 * The element to bring into view when the shown page changes, so that the new page is read from
 * its start; the page the list mounts with leaves the scroll alone.
 */
export function usePageScroll<E extends HTMLElement>(page: number) {
  const element = useRef<E>(null);
  const shownPage = useRef(page);
  useEffect(() => {
    if (shownPage.current === page) return;
    shownPage.current = page;
    element.current?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, [page]);
  return element;
}
