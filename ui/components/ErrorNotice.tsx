import type { CSSProperties, ReactNode } from 'react';
import { RotateCw, TriangleAlert } from 'lucide-react';

interface ErrorNoticeProps {
  message: string;
  onRetry?: () => void;
  /** Space above, in pixels. */
  spacing?: number;
  style?: CSSProperties;
  /** Further ways on, shown beside the retry. */
  children?: ReactNode;
}

/** A failure's message in a danger box, with a retry button when the failure can be retried. */
export function ErrorNotice({ message, onRetry, spacing = 24, style, children }: ErrorNoticeProps) {
  return (
    <div role="alert" className="error-notice" style={{ marginTop: spacing, ...style }}>
      <TriangleAlert size={20} aria-hidden="true" />
      <div className="error-notice-body">
        <p className="error-notice-message">{message}</p>
        {onRetry || children ? (
          <div className="error-notice-actions">
            {onRetry ? (
              <button type="button" className="btn btn-sm btn-secondary" onClick={onRetry}>
                <RotateCw size={14} aria-hidden="true" /> Coba lagi
              </button>
            ) : null}
            {children}
          </div>
        ) : null}
      </div>
    </div>
  );
}
