import { saveWatchlist } from '../../bridge/index.ts';
import {
  setNotifiedChapterCounts,
  setNotifiedEpisodeCounts,
  useLibrary,
  type FavoriteEntry,
  type LibraryState,
  type MangaFavoriteEntry,
} from '../../library/index.ts';
import { isMobileHost } from '../platform.ts';
import { pairsKey } from './newItems.ts';
import {
  notificationCandidates,
  notificationRequest,
  notificationsPermitted,
  raiseNotifications,
  totalsOf,
  type Candidate,
  type NotifiedFavorite,
} from './notifications.ts';
import { useKeyedEffect } from './useKeyedEffect.ts';
import { useWatchAnimeFavorites, useWatchMangaFavorites } from './watchers.ts';
import { watchlistSnapshotText } from './watchlist.ts';

const animeFavorites = (library: LibraryState) => library.favorites;
const mangaFavorites = (library: LibraryState) => library.mangaFavorites;

const asNotifiedAnime = (row: FavoriteEntry): NotifiedFavorite => ({
  id: row.animeId,
  title: row.title,
  seen: row.seenEpisodeCount,
  notified: row.notifiedEpisodeCount,
});

const asNotifiedManga = (row: MangaFavoriteEntry): NotifiedFavorite => ({
  id: row.mangaId,
  title: row.title,
  seen: row.seenChapterCount,
  notified: row.notifiedChapterCount,
});

const totalPairs = (candidates: readonly Candidate[]) =>
  candidates.map(({ id, total }) => [id, total] as const);

/** The screens that activating a notification opens: a favorite's own page, by its id. */
export interface NotifiedScreens {
  readonly animePath: (animeId: string) => string;
  readonly mangaPath: (mangaId: string) => string;
}

/**
 * Polls the favorites and announces each new total once: marks it as notified, then raises the
 * desktop notifications in the background, anime first.
 */
function DesktopNotifier({ animePath, mangaPath }: NotifiedScreens) {
  const animeNew = useWatchAnimeFavorites(true);
  const mangaNew = useWatchMangaFavorites(true);
  const anime = notificationCandidates(useLibrary(animeFavorites).map(asNotifiedAnime), animeNew);
  const manga = notificationCandidates(useLibrary(mangaFavorites).map(asNotifiedManga), mangaNew);
  const key = [pairsKey(totalPairs(anime)), pairsKey(totalPairs(manga), 'manga:')]
    .filter((part) => part !== '')
    .join(',');
  useKeyedEffect(key, () => {
    if (anime.length > 0) setNotifiedEpisodeCounts(totalsOf(anime));
    if (manga.length > 0) setNotifiedChapterCounts(totalsOf(manga));
    if (anime.length + manga.length === 0) return;
    void raiseNotifications([
      ...anime.map((c) => notificationRequest(c, 'episode', animePath(c.id))),
      ...manga.map((c) => notificationRequest(c, 'chapter', mangaPath(c.id))),
    ]);
  });
  return null;
}

/**
 * On a mobile host the host watches by itself: the page hands it the watchlist whenever it
 * changes and asks for the notification permission once there is something to watch.
 */
function MobileWatchlist() {
  useWatchAnimeFavorites();
  useWatchMangaFavorites();
  const anime = useLibrary(animeFavorites);
  const manga = useLibrary(mangaFavorites);
  const snapshot = watchlistSnapshotText(anime, manga);
  useKeyedEffect(snapshot, () => {
    saveWatchlist(snapshot).catch(() => undefined);
  });
  const watching = anime.length + manga.length > 0;
  useKeyedEffect(String(watching), () => {
    if (watching) notificationsPermitted().catch(() => undefined);
  });
  return null;
}

/**
 * The new-release service of the window, run by the frame for as long as it shows; the frame
 * names the screens its notifications open.
 */
export function NewReleaseNotifier(screens: NotifiedScreens) {
  return isMobileHost() ? <MobileWatchlist /> : <DesktopNotifier {...screens} />;
}
