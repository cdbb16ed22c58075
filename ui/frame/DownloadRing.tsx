import { useDownloadsBusy } from '../../services/downloads.ts';

/** A small spinning ring beside the downloads entry while anything downloads. */
export function DownloadRing() {
  const busy = useDownloadsBusy();
  if (!busy) return null;
  return <span className="rail-ring" role="status" aria-label="Sedang mengunduh" />;
}
