import { useWatchAnimeFavorites, useWatchMangaFavorites } from '../../services/watcher/index.ts';

/**
 * The number of favorites with new episodes or chapters, beside the favorites entry of the
 * navigation; nothing while there are none. Reads the notifier's cached pages without polling.
 */
export function NewItemsBadge({ className }: { className?: string }) {
  const count = useWatchAnimeFavorites().size + useWatchMangaFavorites().size;
  if (count === 0) return null;
  return (
    <span
      role="status"
      className={className ? `new-items-badge ${className}` : 'new-items-badge'}
      aria-label={`${count} favorit punya episode atau chapter baru`}
    >
      {count}
    </span>
  );
}
