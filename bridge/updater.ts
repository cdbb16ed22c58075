import { invoke } from './ipc.ts';

/** A newer release found by the host's updater. */
export interface HostUpdate {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

/** Looks for a newer release; null when there is none. */
export function checkForUpdate(): Promise<HostUpdate | null> {
  return invoke('updater.check');
}

/**
 * How the host left a verified package it did not install itself: opened on the desktop, whose
 * installer the user finishes. When the host installs the package, it starts the new version
 * and the call never answers.
 */
export interface InstallHandOver {
  handedTo: 'desktop';
}

/** Downloads the release, verifies its signature and installs it. */
export function downloadAndInstall(update: HostUpdate): Promise<InstallHandOver | null> {
  return invoke('updater.downloadAndInstall', { rid: update.rid });
}
