import { invoke } from './ipc.ts';

/** Stores the watchlist document in the host's data folder, byte for byte. */
export function saveWatchlist(json: string): Promise<null> {
  return invoke('save_watchlist', { json });
}

/** Raises a desktop notification; activating it opens `path` through the `open-path` event. */
export function showNotification(request: {
  title: string;
  body: string;
  path?: string | null;
}): Promise<null> {
  return invoke('show_notification', { ...request });
}
