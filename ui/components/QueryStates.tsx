import { useEffect, useState, type ReactNode } from 'react';
import { RotateCw } from 'lucide-react';
import { siteFailureOf } from '../../engine/apiError.ts';
import { ErrorNotice } from './ErrorNotice.tsx';
import { queryShow, type QueryView } from './queryShow.ts';
import { ScreenDrawn } from './ScreenDrawn.tsx';

/** A query as a screen holds it: its state and a way to run it again. */
export interface RetryableQuery<T> extends QueryView<T> {
  refetch: () => Promise<unknown>;
  /** When the result shown arrived, in `Date.now()` time. */
  dataUpdatedAt?: number;
}

/** A first load that failed, and the way to run it again. */
export interface QueryFailure {
  error: Error;
  retry: () => void;
}

const errorBox = ({ error, retry }: QueryFailure) => (
  <ErrorNotice message={error.message} onRetry={retry} site={siteFailureOf(error)} />
);

/** How long a first load runs before the screen says that the source is slow. */
export const SLOW_LOAD_MS = 8000;

interface QueryStatesProps<T> {
  query: RetryableQuery<T>;
  /** Shown before the first result, in the shape of the content. */
  skeleton: ReactNode;
  /** Shows the first load's failure within the screen; the error box alone by default. */
  renderFailure?: (failure: QueryFailure) => ReactNode;
  /** The screen whose data this is: when it arrived and when it was drawn are marked. */
  screen?: string;
  children: (data: T) => ReactNode;
}

/**
 * One query's states as the screens show them: a skeleton until the first result, the error box
 * with its retry when the first load failed, and otherwise the content, which a failed refresh
 * never replaces: it adds a small notice with its retry above it.
 */
export function QueryStates<T>({
  query,
  skeleton,
  renderFailure = errorBox,
  screen,
  children,
}: QueryStatesProps<T>) {
  const shown = queryShow(query);
  const retry = () => void query.refetch();
  if (shown.state === 'loading') {
    return (
      <>
        {skeleton}
        {query.isFetching ? <SlowNotice /> : null}
      </>
    );
  }
  if (shown.state === 'failed') return renderFailure({ error: shown.error, retry });
  return (
    <>
      {shown.refreshFailed ? <RefreshNotice onRetry={retry} busy={query.isFetching} /> : null}
      {children(shown.data)}
      {screen ? <ScreenDrawn screen={screen} arrivedAt={query.dataUpdatedAt} /> : null}
    </>
  );
}

/** Says, once a first load has run for a while, that it is still running. */
function SlowNotice() {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SLOW_LOAD_MS);
    return () => clearTimeout(timer);
  }, []);
  return slow ? (
    <p role="status" className="slow-notice">
      Masih memuat… Sumber sedang lambat.
    </p>
  ) : null;
}

interface RefreshNoticeProps {
  onRetry: () => void;
  /** A new run is under way: the retry waits for it. */
  busy: boolean;
}

/** A refresh that failed while its content stays shown. */
export function RefreshNotice({ onRetry, busy }: RefreshNoticeProps) {
  return (
    <div role="status" className="refresh-notice">
      <span>Gagal memuat ulang.</span>
      <button type="button" className="btn btn-sm btn-ghost" onClick={onRetry} disabled={busy}>
        <RotateCw size={14} aria-hidden="true" /> Coba lagi
      </button>
    </div>
  );
}
