import { invoke } from './ipc.ts';

/** Opens an address (https, http, mailto or tel) in the desktop's default handler. */
export function openUrl(url: string): Promise<void> {
  return invoke('opener.openUrl', { url });
}
