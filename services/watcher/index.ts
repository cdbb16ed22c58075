export { useWatchAnimeFavorites, useWatchMangaFavorites } from './watchers.ts';
export { NewReleaseNotifier } from './NewReleaseNotifier.tsx';
export { isAppPath, usePathOpener } from './pathOpener.ts';
export type { NewItemMap } from './newItems.ts';
export type { NotificationRequest } from './notifications.ts';
export type { WatchlistSnapshot } from './watchlist.ts';
