import { useRef, useState } from 'react';
import { Outlet, useLocation, useNavigationType } from 'react-router';
import { useDownloadEvents } from '../../services/downloads.ts';
import { NewReleaseNotifier, usePathOpener } from '../../services/watcher/index.ts';
import { animePath, mangaPath } from '../components/paths.ts';
import { BackButton } from './BackButton.tsx';
import { BottomTabBar } from './BottomTabBar.tsx';
import { LibrarySaveBanner } from './LibrarySaveBanner.tsx';
import { MobileHeader } from './MobileHeader.tsx';
import { pageTransitionClass, type ChosenTransition } from './pageTransition.ts';
import { PullToRefresh } from './PullToRefresh.tsx';
import { ScrollAreaContext } from './scrollArea.ts';
import { ScrollRestoration } from './ScrollRestoration.tsx';
import { SideRail } from './SideRail.tsx';
import { SwipeNavigation } from './SwipeNavigation.tsx';
import { UpdateBanner } from './UpdateBanner.tsx';

function swipeOf(state: unknown): unknown {
  return typeof state === 'object' && state !== null && 'swipe' in state ? state.swipe : undefined;
}

/** The layout around every screen: navigation, the one scroll area and its gestures. */
export function AppFrame() {
  const location = useLocation();
  const navigationType = useNavigationType();
  const scrollArea = useRef<HTMLElement>(null);
  // The transition is chosen once per path and remembered across renders: a new choice is kept
  // as state during this render, which React allows for state derived from the previous render.
  const [remembered, remember] = useState<ChosenTransition | null>(null);
  const chosen = pageTransitionClass(remembered, {
    path: location.pathname,
    swipe: swipeOf(location.state),
    navigationType,
  });
  if (chosen !== remembered) remember(chosen);
  const transition = chosen.transition;
  usePathOpener();
  useDownloadEvents();

  return (
    <div className="app-frame">
      <NewReleaseNotifier animePath={animePath} mangaPath={mangaPath} />
      <SideRail />
      <div className="app-column">
        <MobileHeader />
        <UpdateBanner />
        <LibrarySaveBanner />
        <ScrollAreaContext value={scrollArea}>
          <main ref={scrollArea} className="app-scroll">
            <PullToRefresh />
            <div
              key={location.pathname}
              className={transition ? `app-content ${transition}` : 'app-content'}
            >
              <BackButton />
              <Outlet />
            </div>
          </main>
          <ScrollRestoration />
          <SwipeNavigation />
        </ScrollAreaContext>
        <BottomTabBar />
      </div>
    </div>
  );
}
