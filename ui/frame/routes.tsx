import { Link, Navigate, Outlet, useLocation, type RouteObject } from 'react-router';
import { AnimeDetailScreen } from '../anime/AnimeDetailScreen.tsx';
import { GenreScreen } from '../anime/GenreScreen.tsx';
import { HomeScreen } from '../anime/HomeScreen.tsx';
import { MovieScreen } from '../anime/MovieScreen.tsx';
import { ScheduleScreen } from '../anime/ScheduleScreen.tsx';
import { FavoritesScreen } from '../library/FavoritesScreen.tsx';
import { HistoryScreen } from '../library/HistoryScreen.tsx';
import { MangaDetailScreen } from '../manga/MangaDetailScreen.tsx';
import { MangaHomeScreen } from '../manga/MangaHomeScreen.tsx';
import { WatchScreen } from '../player/WatchScreen.tsx';
import { ChapterReaderScreen } from '../reader/ChapterReaderScreen.tsx';
import { DownloadsScreen } from '../downloads/DownloadsScreen.tsx';
import { SettingsScreen } from '../settings/SettingsScreen.tsx';
import { AppErrorBoundary } from './AppErrorBoundary.tsx';
import { AppFrame } from './AppFrame.tsx';
import { OWNS_SCROLL } from './ScrollRestoration.tsx';

/** The home screen with the same query string, in place of the entry that asked for it. */
function RedirectHome() {
  const { search } = useLocation();
  return <Navigate to={{ pathname: '/', search }} replace />;
}

function NotFoundScreen() {
  return (
    <div className="not-found">
      <h1 className="page-title">Halaman tidak ditemukan</h1>
      <Link to="/" className="btn btn-secondary">
        Kembali ke beranda
      </Link>
    </div>
  );
}

function AppRoot() {
  return (
    <AppErrorBoundary>
      <Outlet />
    </AppErrorBoundary>
  );
}

/** The route tree: the error boundary, inside it the frame, inside that the given screens. */
export function frameRoutes(screens: RouteObject[]): RouteObject[] {
  return [
    { element: <AppRoot />, children: [{ path: '/', element: <AppFrame />, children: screens }] },
  ];
}

export const appRoutes: RouteObject[] = frameRoutes([
  { index: true, element: <HomeScreen /> },
  { path: 'search', element: <RedirectHome /> },
  { path: 'discover', element: <RedirectHome /> },
  { path: 'anime/:animeId', element: <AnimeDetailScreen /> },
  { path: 'watch/:episodeId', element: <WatchScreen /> },
  { path: 'movie/:slug', element: <MovieScreen /> },
  { path: 'genres/:genreId', element: <GenreScreen /> },
  { path: 'manga', element: <MangaHomeScreen /> },
  { path: 'manga/:mangaId', element: <MangaDetailScreen /> },
  { path: 'read/:chapterId', element: <ChapterReaderScreen />, handle: OWNS_SCROLL },
  { path: 'schedule', element: <ScheduleScreen /> },
  { path: 'history', element: <HistoryScreen /> },
  { path: 'favorites', element: <FavoritesScreen /> },
  { path: 'downloads', element: <DownloadsScreen /> },
  { path: 'settings', element: <SettingsScreen /> },
  { path: '*', element: <NotFoundScreen /> },
]);
