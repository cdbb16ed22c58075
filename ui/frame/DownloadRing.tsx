import { useDownloadsProgress } from '../../services/downloads.ts';

const RADIUS = 5.5;

/**
 * A small ring beside the downloads entry while anything downloads, filled as far as the
 * downloads are. It is redrawn only when the list changes: a ring that spins on its own would
 * have the page paint every frame for as long as a download runs.
 */
export function DownloadRing() {
  const progress = useDownloadsProgress();
  if (progress === null) return null;
  const percent = Math.floor(progress * 100);
  return (
    <svg
      className="rail-ring"
      viewBox="0 0 14 14"
      role="progressbar"
      aria-label="Sedang mengunduh"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
    >
      <circle className="rail-ring-track" cx="7" cy="7" r={RADIUS} />
      <circle
        className="rail-ring-fill"
        cx="7"
        cy="7"
        r={RADIUS}
        pathLength={100}
        strokeDasharray={`${percent} 100`}
        transform="rotate(-90 7 7)"
      />
    </svg>
  );
}
