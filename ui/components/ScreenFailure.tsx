import type { ReactNode } from 'react';
import { ChevronLeft } from 'lucide-react';
import { siteFailureOf } from '../../engine/apiError.ts';
import { ErrorNotice } from './ErrorNotice.tsx';
import type { QueryFailure } from './QueryStates.tsx';
import { useGoBack } from './useGoBack.ts';

interface ScreenFailureProps {
  /** The screen's own heading, so the user still sees where the failure happened. */
  heading: string;
  failure: QueryFailure;
  /** The page the screen belongs to, opened when there is no previous screen. */
  home: string;
  /** Further ways on that need no site, beside the way back. */
  children?: ReactNode;
}

/** A screen whose first load failed: its heading, then the error with its retry and a way back. */
export function ScreenFailure({ heading, failure, home, children }: ScreenFailureProps) {
  const goBack = useGoBack(home);
  return (
    <div className="screen-failure">
      <h1 className="page-title">{heading}</h1>
      <ErrorNotice
        message={failure.error.message}
        onRetry={failure.retry}
        site={siteFailureOf(failure.error)}
      >
        <button type="button" className="btn btn-sm btn-ghost" onClick={goBack}>
          <ChevronLeft size={14} aria-hidden="true" /> Kembali
        </button>
        {children}
      </ErrorNotice>
    </div>
  );
}
