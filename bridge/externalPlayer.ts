import { invoke } from './ipc.ts';

/** A media player of the user's that the host found and can start. */
export interface ExternalPlayer {
  /** "mpv" or "vlc". */
  id: string;
  name: string;
  /** Whether the host reads the player's place back (mpv's IPC socket). */
  readsPosition: boolean;
}

/** What the page asks a player to play; the host builds the player's arguments from it. */
export interface ExternalPlayRequest {
  player: string;
  /** An https address within the HTTP service's scope. */
  url: string;
  referer?: string;
  userAgent?: string;
  /** Whole seconds from the start. */
  start: number;
  title: string;
}

/** The host's event with a running player's place, every 5 s and once when it ends. */
export const EXTERNAL_PLAYER_EVENT = 'external-player';

export interface ExternalPlayerReading {
  session: number;
  ended: boolean;
  /** Seconds, or null when the player did not say. */
  position: number | null;
  duration: number | null;
}

/** The players installed on this machine (looked up once per run). */
export function listExternalPlayers(): Promise<ExternalPlayer[]> {
  return invoke('externalPlayer.list', {});
}

/** Starts a player; its session number identifies its readings. */
export function openInExternalPlayer(request: ExternalPlayRequest): Promise<{ session: number }> {
  return invoke('externalPlayer.open', { ...request });
}

/** Ends a running player; its last reading follows as the ended event. */
export function stopExternalPlayer(session: number): Promise<void> {
  return invoke('externalPlayer.stop', { session });
}
