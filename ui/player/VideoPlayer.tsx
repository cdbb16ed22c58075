import { useCallback, useEffect, useRef, useState, type SyntheticEvent } from 'react';
import { useNavigate } from 'react-router';
import type { SkipInterval } from '../../engine/skipTimes.ts';
import { currentLibrary, saveProgress } from '../../library/index.ts';
import { watchPath } from '../components/index.ts';
import { toggleFullscreen } from './fullscreen.ts';
import { togglePlay } from './media.ts';
import { usePlayerBox } from './PlayerBox.tsx';
import { resumePosition } from './resumePosition.ts';
import { PlayerControls, type OpenPopover, type QualityChoice } from './PlayerControls.tsx';
import { ExternalPlayerButton } from './ExternalPlayer.tsx';
import { SkipControl } from './SkipControl.tsx';
import { useMediaState } from './useMediaState.ts';

/** The least time between two saves while a video plays; pauses and the end always save. */
export const PROGRESS_SAVE_INTERVAL = 5000;

/** How long the controls stay after the last input while the video plays. */
export const CONTROLS_HIDE_DELAY = 3000;

interface VideoPlayerProps {
  src: string;
  /** The key of the saved position: the episode id, or the movie id. */
  progressKey: string;
  /** Opened when the video ends; none stays on the screen. */
  nextEpisodeId: string | null;
  onError: () => void;
  /** The server's other qualities for the quality menu; none leaves it out. */
  qualities?: readonly QualityChoice[];
  /** The episode's openings, endings and recaps, offered to skip; none by default. */
  skipIntervals?: readonly SkipInterval[];
  /** What an external player shows as the video's title. */
  title?: string;
  /** Called when the video has its first frame (`loadeddata`). */
  onFirstFrame?: () => void;
}

const NO_INTERVALS: readonly SkipInterval[] = [];

/**
 * A direct video with the player's own controls, which resumes, saves its position and moves
 * on. The controls rest out of sight after a while of playing without input, and show again
 * when the pointer moves or a key is pressed in the player.
 */
export function VideoPlayer({
  src,
  progressKey,
  nextEpisodeId,
  onError,
  qualities = [],
  skipIntervals = NO_INTERVALS,
  title = '',
  onFirstFrame,
}: VideoPlayerProps) {
  const navigate = useNavigate();
  const element = useRef<HTMLVideoElement>(null);
  const lastSave = useRef(0);
  const box = usePlayerBox()?.box ?? null;
  const media = useMediaState(element);
  const [popover, setPopover] = useState<OpenPopover>(null);
  const controls = useRestingControls();
  const resting = controls.resting && !media.state.paused && popover === null;

  // Leaving the screen keeps the last place, also a seek made since the last save.
  useEffect(() => {
    const video = element.current;
    return () => {
      if (video && video.currentTime > 0) {
        saveProgress(progressKey, video.currentTime, video.duration);
      }
    };
  }, [progressKey]);

  const save = (video: HTMLVideoElement) => {
    saveProgress(progressKey, video.currentTime, video.duration);
    lastSave.current = Date.now();
  };

  const resume = (event: SyntheticEvent<HTMLVideoElement>) => {
    const position = resumePosition(currentLibrary().progress[progressKey]);
    if (position !== null) event.currentTarget.currentTime = position;
  };

  const saveWhilePlaying = (event: SyntheticEvent<HTMLVideoElement>) => {
    const video = event.currentTarget;
    if (video.currentTime > 0 && Date.now() - lastSave.current >= PROGRESS_SAVE_INTERVAL) {
      save(video);
    }
  };

  const end = (event: SyntheticEvent<HTMLVideoElement>) => {
    save(event.currentTarget);
    if (nextEpisodeId) void navigate(watchPath(nextEpisodeId));
  };

  return (
    <div
      className={resting ? 'video-player is-resting' : 'video-player'}
      onPointerMove={controls.wake}
      onPointerDown={controls.wake}
      onPointerLeave={controls.rest}
      onKeyDown={controls.wake}
      onFocus={controls.wake}
    >
      <video
        ref={element}
        className="video-player-media"
        src={src}
        autoPlay
        playsInline
        onLoadedMetadata={resume}
        onLoadedData={onFirstFrame}
        onTimeUpdate={saveWhilePlaying}
        onPlay={controls.wake}
        onPause={(event) => save(event.currentTarget)}
        onEnded={end}
        onError={onError}
        onClick={(event) => togglePlay(event.currentTarget)}
        onDoubleClick={() => toggleFullscreen(box?.current ?? null)}
      />
      {skipIntervals.length > 0 ? (
        <SkipControl
          media={element}
          state={media.state}
          intervals={skipIntervals}
          box={box}
          refresh={media.refresh}
        />
      ) : null}
      <PlayerControls
        media={element}
        state={media.state}
        refresh={media.refresh}
        qualities={qualities}
        popover={popover}
        onPopover={setPopover}
      />
      {/* Last: while another player runs, its cover hides the controls too. */}
      <ExternalPlayerButton media={element} src={src} progressKey={progressKey} title={title} />
    </div>
  );
}

/**
 * Whether the controls rest: `wake` shows them and rests them again after
 * `CONTROLS_HIDE_DELAY` without another call, `rest` does at once.
 */
function useRestingControls() {
  const [resting, setResting] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const wake = useCallback(() => {
    setResting(false);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setResting(true), CONTROLS_HIDE_DELAY);
  }, []);
  const rest = useCallback(() => {
    window.clearTimeout(timer.current);
    setResting(true);
  }, []);
  return { resting, wake, rest };
}
