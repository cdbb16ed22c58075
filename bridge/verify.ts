import { invoke } from './ipc.ts';

/**
 * Opens the host's verification window on a site's page, in which the user passes the site's
 * browser check. Answers true once passed (the host then sends that browser's cookies and
 * User-Agent with every request to the page's origin), false when the window was closed before.
 */
export function verifyInBrowser(url: string, site: string): Promise<boolean> {
  return invoke<boolean>('verify.open', { url, site });
}
