import { useSearchParams } from 'react-router';

/** The page an address's `page` parameter names: a whole number from 1; anything else is 1. */
export function pageFromParam(value: string | null): number {
  if (value === null || !/^\d+$/.test(value.trim())) return 1;
  return Math.max(1, Number(value));
}

/**
 * The page named by the address's `page` parameter, and the operation that goes to another:
 * a new history entry, so Back returns to the page before, with the other parameters kept and
 * page 1 written as no parameter.
 */
export function usePageParam(): [number, (page: number) => void] {
  const [params, setParams] = useSearchParams();
  const goTo = (page: number) => {
    setParams((current) => {
      const next = new URLSearchParams(current);
      if (page >= 2) next.set('page', String(page));
      else next.delete('page');
      return next;
    });
  };
  return [pageFromParam(params.get('page')), goTo];
}
