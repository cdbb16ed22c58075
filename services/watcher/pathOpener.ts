import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { listen, type Unlisten } from '../../bridge/index.ts';

/** The host event that carries the screen path of an activated notification. */
export const OPEN_PATH_EVENT = 'open-path';

/** The page-global function through which a host may open a path instead of sending the event. */
export const OPEN_PATH_GLOBAL = '__sorOpenPath';

const APP_PATH = /^\/[a-z0-9/_:.-]*$/i;

/**
 * Whether `path` may be opened as one of the application's screens: a text of a slash and then
 * only letters, digits and "/_:.-", which rules out other origins ("//host"), queries and spaces.
 */
export function isAppPath(path: unknown): path is string {
  return typeof path === 'string' && APP_PATH.test(path) && !path.startsWith('//');
}

/**
 * Opens the screens of activated notifications, from the host's event and from the page-global
 * function, each as a new history entry; anything that is not an application path is ignored.
 * Both are released when the frame goes away.
 */
export function usePathOpener(): void {
  const navigate = useNavigate();
  useEffect(() => {
    const open = (path: unknown): boolean => {
      if (!isAppPath(path)) return false;
      void navigate(path);
      return true;
    };
    const target = window as unknown as Record<string, unknown>;
    target[OPEN_PATH_GLOBAL] = open;
    let released = false;
    let unlisten: Unlisten | null = null;
    listen<unknown>(OPEN_PATH_EVENT, open).then(
      (stop) => (released ? stop() : (unlisten = stop)),
      () => undefined,
    );
    return () => {
      released = true;
      if (target[OPEN_PATH_GLOBAL] === open) delete target[OPEN_PATH_GLOBAL];
      try {
        unlisten?.();
      } catch {
        // The listener goes with the page either way.
      }
    };
  }, [navigate]);
}
