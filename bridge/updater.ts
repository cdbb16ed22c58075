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

/** Downloads the release, verifies its signature and hands it to the installer. */
export function downloadAndInstall(update: HostUpdate): Promise<void> {
  return invoke('updater.downloadAndInstall', { rid: update.rid });
}
