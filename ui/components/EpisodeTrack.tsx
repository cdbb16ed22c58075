import { Fragment } from 'react';
import type { ProgressEntry } from '../../library/index.ts';

interface EpisodeTrackProps {
  current: number | null;
  progress: ProgressEntry | null | undefined;
  /** The episode after `current` is out. */
  hasNext?: boolean;
  /** Space above, in pixels. */
  spacing?: number;
}

/** The watched share of a progress entry, in whole percent, at most 100. */
function progressPercent(progress: ProgressEntry | null | undefined): number {
  if (!progress || !(progress.duration > 0)) return 0;
  return Math.min(100, Math.round((progress.position / progress.duration) * 100));
}

/** The last steps up to the current episode, its progress, and the next episode when it is out. */
export function EpisodeTrack({
  current,
  progress,
  hasNext = false,
  spacing = 0,
}: EpisodeTrackProps) {
  const steps = current === null ? [] : [current - 2, current - 1, current].filter((n) => n >= 1);
  const fill = progressPercent(progress);
  return (
    <div className="episode-track" aria-hidden="true" style={{ marginTop: spacing }}>
      {steps.map((step, index) => (
        <Fragment key={step}>
          {index > 0 ? <span className="episode-track-connector" /> : null}
          <span
            className={step === current ? 'episode-track-step is-current' : 'episode-track-step'}
          >
            {step}
          </span>
        </Fragment>
      ))}
      <span className="episode-track-bar">
        <span className="episode-track-fill" style={{ width: `${fill}%` }} />
      </span>
      {hasNext && current !== null ? (
        <span className="episode-track-step is-next">{current + 1}</span>
      ) : null}
    </div>
  );
}
