import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render } from '@testing-library/react';
import { RouterProvider, createMemoryRouter, type RouteObject } from 'react-router';
import { appRoutes } from '../frame/routes.tsx';

/**
 * Stubs what jsdom lacks for the frame: media queries (`narrow` decides "(max-width: 767px)",
 * `reducedMotion` the reduced-motion query) and size observers, which report every observed
 * element as `width` pixels wide.
 */
export function stubFrameEnvironment({ narrow = true, reducedMotion = false, width = 500 } = {}) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query.includes('max-width: 767px')
      ? narrow
      : query.includes('prefers-reduced-motion')
        ? reducedMotion
        : false,
    media: query,
    onchange: null,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    addListener: () => undefined,
    removeListener: () => undefined,
    dispatchEvent: () => false,
  }));
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(private readonly report: ResizeObserverCallback) {}
      observe(target: Element) {
        const entry = { target, contentRect: { width } } as unknown as ResizeObserverEntry;
        this.report([entry], this as unknown as ResizeObserver);
      }
      unobserve() {}
      disconnect() {}
    },
  );
}

/** Renders the application's routes in memory, at the last of `entries`. */
export function renderApp(entries: string[], routes: RouteObject[] = appRoutes) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const router = createMemoryRouter(routes, {
    initialEntries: entries,
    initialIndex: entries.length - 1,
  });
  const view = render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  const main = view.container.querySelector('main') as HTMLElement;
  const navigate = (to: string | number, options?: { state?: unknown }) =>
    act(() => (typeof to === 'number' ? router.navigate(to) : router.navigate(to, options)));
  return { router, queryClient, main, navigate, ...view };
}

export interface Point {
  x: number;
  y: number;
}

/**
 * Dispatches a touch event on `target`: `touches` are the fingers down after it, `changed` the
 * ones it concerns; `time` sets its time stamp.
 */
export function touch(
  target: Element,
  type: 'touchstart' | 'touchmove' | 'touchend' | 'touchcancel',
  {
    touches = [],
    changed = touches,
    time,
  }: { touches?: Point[]; changed?: Point[]; time?: number },
): void {
  const asTouches = (points: Point[]) =>
    points.map(({ x, y }) => ({ clientX: x, clientY: y, target }) as unknown as Touch);
  const event = new TouchEvent(type, {
    bubbles: true,
    cancelable: true,
    touches: asTouches(touches),
    changedTouches: asTouches(changed),
  });
  if (time !== undefined) Object.defineProperty(event, 'timeStamp', { value: time });
  act(() => {
    target.dispatchEvent(event);
  });
}
