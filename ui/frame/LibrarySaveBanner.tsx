import { TriangleAlert } from 'lucide-react';
import { useLibrarySaveError } from '../../library/index.ts';

/** The library's write failure, above the page content until a later write succeeds. */
export function LibrarySaveBanner() {
  const failure = useLibrarySaveError();
  if (!failure) return null;
  return (
    <div role="alert" className="save-failed-banner">
      <TriangleAlert size={18} aria-hidden="true" />
      <p>{failure}</p>
    </div>
  );
}
