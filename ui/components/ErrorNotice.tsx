import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { RotateCw, ShieldCheck, TriangleAlert } from 'lucide-react';
import { verifyInBrowser } from '../../bridge/verify.ts';
import type { SiteFailure } from '../../engine/apiError.ts';
import { SITE_NAMES } from '../../engine/sites.ts';
import { recordSiteTrouble, SITE_FAILURE_LABELS } from './siteTrouble.ts';

interface ErrorNoticeProps {
  message: string;
  onRetry?: () => void;
  /** Set when the failure says that a site changed or asks for a browser check. */
  site?: SiteFailure | null;
  /** Space above, in pixels. */
  spacing?: number;
  style?: CSSProperties;
  /** Further ways on, shown beside the retry. */
  children?: ReactNode;
}

/**
 * A failure's message in a danger box, with a retry button when the failure can be retried. A
 * site that changed or asks for a browser check is named as such, and noted for the source status.
 */
export function ErrorNotice({
  message,
  onRetry,
  site,
  spacing = 24,
  style,
  children,
}: ErrorNoticeProps) {
  const kind = site?.kind;
  useEffect(() => {
    if (kind) recordSiteTrouble(window.location.pathname);
  }, [kind, site?.url]);
  return (
    <div role="alert" className="error-notice" style={{ marginTop: spacing, ...style }}>
      <TriangleAlert size={20} aria-hidden="true" />
      <div className="error-notice-body">
        {kind ? <p className="error-notice-kind">{SITE_FAILURE_LABELS[kind]}</p> : null}
        <p className="error-notice-message">{message}</p>
        {onRetry || children ? (
          <div className="error-notice-actions">
            {site?.kind === 'blocked' && onRetry ? (
              <VerifyButton site={site} onPassed={onRetry} />
            ) : null}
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

interface VerifyButtonProps {
  site: SiteFailure;
  onPassed: () => void;
}

/**
 * Opens the host's verification window on the blocked page; once the user passed the check
 * there, the failed load runs again. A window closed before leaves the failure as it is.
 */
function VerifyButton({ site, onPassed }: VerifyButtonProps) {
  const [open, setOpen] = useState(false);
  const verify = () => {
    setOpen(true);
    verifyInBrowser(site.url, SITE_NAMES[site.site])
      .then((passed) => {
        if (passed) onPassed();
      })
      .catch(() => undefined)
      .finally(() => setOpen(false));
  };
  return (
    <button type="button" className="btn btn-sm btn-primary" onClick={verify} disabled={open}>
      <ShieldCheck size={14} aria-hidden="true" /> Verifikasi
    </button>
  );
}
