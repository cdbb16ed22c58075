import { Fragment } from 'react';
import { Link } from 'react-router';
import type { ProgressEntry } from '../../library/index.ts';

interface EpisodeTrackProps {
  current: number | null;
  progress: ProgressEntry | null | undefined;
  /** The episode after `current` is out. */
  hasNext?: boolean;
  /**
   * The screen of an episode number, or null when it is not known. With it the steps of the
   * other episodes are links there; without it the track is a picture only.
   */
  pathOf?: (episode: number) => string | null;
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
  pathOf,
  spacing = 0,
}: EpisodeTrackProps) {
  const steps = current === null ? [] : [current - 2, current - 1, current].filter((n) => n >= 1);
  const fill = progressPercent(progress);
  const step = (number: number, className: string) => {
    const path = number === current ? null : (pathOf?.(number) ?? null);
    return path ? (
      <Link to={path} className={className} aria-label={`Episode ${number}`}>
        {number}
      </Link>
    ) : (
      <span className={className} aria-hidden="true">
        {number}
      </span>
    );
  };
  return (
    <div
      className="episode-track"
      aria-hidden={pathOf ? undefined : true}
      style={{ marginTop: spacing }}
    >
      {steps.map((number, index) => (
        <Fragment key={number}>
          {index > 0 ? <span className="episode-track-connector" aria-hidden="true" /> : null}
          {step(
            number,
            number === current ? 'episode-track-step is-current' : 'episode-track-step',
          )}
        </Fragment>
      ))}
      <span className="episode-track-bar" aria-hidden="true">
        <span className="episode-track-fill" style={{ width: `${fill}%` }} />
      </span>
      {hasNext && current !== null ? step(current + 1, 'episode-track-step is-next') : null}
    </div>
  );
}
