/**
 * The players opened outside the window, by session: each keeps the episode or movie it was
 * opened for, and its readings are saved as the window's own player saves its places, whether or
 * not the screen that opened it is still shown.
 */
import { useSyncExternalStore } from 'react';
import { listen } from '../bridge/events.ts';
import { EXTERNAL_PLAYER_EVENT, type ExternalPlayerReading } from '../bridge/externalPlayer.ts';
import { saveProgress } from '../library/index.ts';

export interface ExternalPlayerSession {
  session: number;
  /** The key of the saved position: the episode id, or the movie id. */
  progressKey: string;
  /** The player's name as the screen shows it. */
  name: string;
}

type EndListener = (session: ExternalPlayerSession, position: number | null) => void;

let running: readonly ExternalPlayerSession[] = [];
const changeListeners = new Set<() => void>();
const endListeners = new Set<EndListener>();
let started: Promise<void> | null = null;

function setRunning(next: readonly ExternalPlayerSession[]): void {
  running = next;
  for (const listener of changeListeners) listener();
}

function receive(reading: ExternalPlayerReading): void {
  const session = running.find((entry) => entry.session === reading.session);
  if (!session) return;
  const { position, duration } = reading;
  if (position !== null && duration !== null) saveProgress(session.progressKey, position, duration);
  if (!reading.ended) return;
  setRunning(running.filter((entry) => entry !== session));
  for (const listener of endListeners) listener(session, position);
}

/** Starts hearing the players' readings, once for the whole run. */
export function startExternalPlayerSessions(): Promise<void> {
  started ??= listen<ExternalPlayerReading>(EXTERNAL_PLAYER_EVENT, receive).then(
    () => undefined,
    () => {
      started = null;
    },
  );
  return started;
}

/** Keeps a player just opened, so that its readings are saved for its episode or movie. */
export function trackExternalPlayer(session: ExternalPlayerSession): void {
  void startExternalPlayerSessions();
  setRunning([...running.filter((entry) => entry.session !== session.session), session]);
}

/** Hears each player's end with its last second; the answer stops hearing. */
export function onExternalPlayerEnd(listener: EndListener): () => void {
  endListeners.add(listener);
  return () => {
    endListeners.delete(listener);
  };
}

function subscribe(listener: () => void): () => void {
  changeListeners.add(listener);
  return () => {
    changeListeners.delete(listener);
  };
}

/** The player running for this episode or movie, if one is. */
export function useExternalPlayerSession(progressKey: string): ExternalPlayerSession | null {
  return useSyncExternalStore(
    subscribe,
    () => running.find((entry) => entry.progressKey === progressKey) ?? null,
  );
}
