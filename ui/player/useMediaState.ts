import { useCallback, useEffect, useState, type RefObject } from 'react';

/** What the player's controls show of a media element. */
export interface MediaState {
  paused: boolean;
  /** Seconds. */
  currentTime: number;
  /** Seconds; 0 until the metadata is known. */
  duration: number;
  volume: number;
  muted: boolean;
  playbackRate: number;
}

const MEDIA_EVENTS = [
  'play',
  'pause',
  'ended',
  'timeupdate',
  'seeking',
  'seeked',
  'loadedmetadata',
  'durationchange',
  'volumechange',
  'ratechange',
];

/** A media element before it is there: paused at the start, at full volume and speed. */
const UNREAD: MediaState = {
  paused: true,
  currentTime: 0,
  duration: 0,
  volume: 1,
  muted: false,
  playbackRate: 1,
};

function readMedia(media: HTMLMediaElement | null): MediaState {
  if (!media) return UNREAD;
  return {
    paused: media.paused,
    currentTime: media.currentTime,
    duration: Number.isFinite(media.duration) ? media.duration : 0,
    volume: media.volume,
    muted: media.muted,
    playbackRate: media.playbackRate,
  };
}

/**
 * The state of the media element of `ref`, following its events. `refresh` reads it at once,
 * for a change the element reports only later (a seek while the slider is dragged).
 */
export function useMediaState(ref: RefObject<HTMLMediaElement | null>) {
  const [state, setState] = useState(UNREAD);
  const refresh = useCallback(() => setState(readMedia(ref.current)), [ref]);
  useEffect(() => {
    const media = ref.current;
    if (!media) return;
    refresh();
    for (const name of MEDIA_EVENTS) media.addEventListener(name, refresh);
    return () => {
      for (const name of MEDIA_EVENTS) media.removeEventListener(name, refresh);
    };
  }, [ref, refresh]);
  return { state, refresh };
}
