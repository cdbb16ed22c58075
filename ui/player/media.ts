/** How far the seek keys move a video, in seconds. */
export const SEEK_STEP = 10;

/** Plays a paused video, pauses a playing one. */
export function togglePlay(video: HTMLVideoElement): void {
  if (video.paused) void video.play().catch(() => undefined);
  else video.pause();
}

/** Moves the video by `seconds`, never before its start nor past its end. */
export function seekBy(video: HTMLVideoElement, seconds: number): void {
  const end = Number.isFinite(video.duration) ? video.duration : Infinity;
  video.currentTime = Math.min(end, Math.max(0, video.currentTime + seconds));
}

/** Moves the video to `seconds`. */
export function seekTo(video: HTMLVideoElement, seconds: number): void {
  video.currentTime = seconds;
}
