import type { ReactNode } from 'react';
import { RotateCw } from 'lucide-react';
import { ErrorNotice } from './ErrorNotice.tsx';
import { queryShow, type QueryView } from './queryShow.ts';

/** A query as a screen holds it: its state and a way to run it again. */
export interface RetryableQuery<T> extends QueryView<T> {
  refetch: () => Promise<unknown>;
}

interface QueryStatesProps<T> {
  query: RetryableQuery<T>;
  /** Shown before the first result, in the shape of the content. */
  skeleton: ReactNode;
  /** Places the first load's failure box within the screen; the box alone by default. */
  renderFailure?: (notice: ReactNode) => ReactNode;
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
  renderFailure = (notice) => notice,
  children,
}: QueryStatesProps<T>) {
  const shown = queryShow(query);
  const retry = () => void query.refetch();
  if (shown.state === 'loading') return skeleton;
  if (shown.state === 'failed') {
    return renderFailure(<ErrorNotice message={shown.error.message} onRetry={retry} />);
  }
  return (
    <>
      {shown.refreshFailed ? <RefreshNotice onRetry={retry} busy={query.isFetching} /> : null}
      {children(shown.data)}
    </>
  );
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
