import { useEffect, useRef, type SyntheticEvent } from 'react';
import { useNavigate } from 'react-router';
import { currentLibrary, saveProgress, type ProgressEntry } from '../../library/index.ts';
import { watchPath } from '../components/index.ts';

/** The least time between two saves while a video plays; pauses and the end always save. */
export const PROGRESS_SAVE_INTERVAL = 5000;

/** Where a saved position resumes: more than 10 s in and more than 30 s left, else the start. */
export function resumePosition(entry: ProgressEntry | undefined): number | null {
  if (!entry) return null;
  return entry.position > 10 && entry.duration - entry.position > 30 ? entry.position : null;
}

interface VideoPlayerProps {
  src: string;
  /** The key of the saved position: the episode id, or the movie id. */
  progressKey: string;
  /** Opened when the video ends; none stays on the screen. */
  nextEpisodeId: string | null;
  onError: () => void;
}

/** A direct video with native controls that resumes, saves its position and moves on. */
export function VideoPlayer({ src, progressKey, nextEpisodeId, onError }: VideoPlayerProps) {
  const navigate = useNavigate();
  const element = useRef<HTMLVideoElement>(null);
  const lastSave = useRef(0);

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
    <video
      ref={element}
      className="video-player"
      src={src}
      controls
      autoPlay
      playsInline
      onLoadedMetadata={resume}
      onTimeUpdate={saveWhilePlaying}
      onPause={(event) => save(event.currentTarget)}
      onEnded={end}
      onError={onError}
    />
  );
}
