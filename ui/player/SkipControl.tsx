import { useEffect, useRef, useState, type RefObject } from 'react';
import { SkipForward } from 'lucide-react';
import { skipIntervalAt, type SkipInterval, type SkipKind } from '../../engine/skipTimes.ts';
import { isShortcutKey } from '../components/index.ts';
import { useAutoSkip } from './autoSkipSetting.ts';
import { seekTo } from './media.ts';
import type { MediaState } from './useMediaState.ts';

/** The button's text for each kind of interval. */
export const SKIP_LABELS: Readonly<Record<SkipKind, string>> = {
  op: 'Lewati intro',
  ed: 'Lewati ending',
  recap: 'Lewati rekap',
};

/** What the setting skips without asking, and the notice each leaves. */
const AUTO_SKIPPED: Readonly<Partial<Record<SkipKind, string>>> = {
  op: 'Intro dilewati',
  ed: 'Ending dilewati',
};

/** How long the notice of an automatic skip stays, with its way back. */
export const SKIPPED_NOTICE_MS = 2000;

interface SkipControlProps {
  media: RefObject<HTMLVideoElement | null>;
  state: MediaState;
  /** The episode's intervals; those measured on another length than the video's are left out. */
  intervals: readonly SkipInterval[];
  /** The player box, inside which the S key acts. */
  box: RefObject<HTMLElement | null> | null;
  /** Reads the media's state at once after a seek. */
  refresh: () => void;
}

/**
 * During an opening, ending or recap, a button that seeks to its end (also the S key). With the
 * automatic setting on, an opening or ending is skipped at once and a notice offers "Batal",
 * which goes back to where the skip happened; an interval skipped or taken back once is left
 * to the button from then on.
 */
export function SkipControl({ media, state, intervals, box, refresh }: SkipControlProps) {
  const autoSkip = useAutoSkip();
  const [done, setDone] = useState<ReadonlySet<SkipInterval>>(new Set());
  const [skipped, setSkipped] = useState<{ interval: SkipInterval; from: number } | null>(null);
  const interval = skipIntervalAt(intervals, state.currentTime, state.duration);
  const automatic = (candidate: SkipInterval) =>
    autoSkip && candidate.kind in AUTO_SKIPPED && !done.has(candidate);

  // The automatic skip acts on the media's own clock, so it also catches a start inside an interval.
  const autoSkipAt = useRef<(video: HTMLVideoElement) => void>(() => undefined);
  useEffect(() => {
    autoSkipAt.current = (video) => {
      const due = skipIntervalAt(intervals, video.currentTime, video.duration);
      if (!due || !automatic(due)) return;
      setDone((before) => new Set(before).add(due));
      setSkipped({ interval: due, from: video.currentTime });
      seekTo(video, due.end);
      refresh();
    };
  });
  useEffect(() => {
    const video = media.current;
    if (!video) return;
    const onTime = () => autoSkipAt.current(video);
    video.addEventListener('timeupdate', onTime);
    return () => video.removeEventListener('timeupdate', onTime);
  }, [media]);

  useEffect(() => {
    if (!skipped) return;
    const timer = window.setTimeout(() => setSkipped(null), SKIPPED_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [skipped]);

  const offered = interval !== null && !automatic(interval) && !skipped ? interval : null;
  const skip = useRef<(() => void) | null>(null);
  useEffect(() => {
    skip.current = offered
      ? () => {
          const video = media.current;
          if (!video) return;
          seekTo(video, offered.end);
          refresh();
        }
      : null;
  }, [offered, media, refresh]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== 's' || !skip.current) return;
      if (!isShortcutKey(event, box?.current ?? null)) return;
      event.preventDefault();
      skip.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [box]);

  if (skipped) {
    const undo = () => {
      const video = media.current;
      if (video) seekTo(video, skipped.from);
      refresh();
      setSkipped(null);
    };
    return (
      <div className="skip-control skip-notice" role="status">
        <span>{AUTO_SKIPPED[skipped.interval.kind]}</span>
        <button type="button" className="skip-button" onClick={undo}>
          Batal
        </button>
      </div>
    );
  }
  if (!offered) return null;
  return (
    <div className="skip-control">
      <button
        type="button"
        className="skip-button"
        aria-keyshortcuts="S"
        onClick={() => skip.current?.()}
      >
        {SKIP_LABELS[offered.kind]}
        <SkipForward size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
