import { UpdateBanner } from '../../services/UpdateBanner.tsx';
import { NewItemsBadge } from '../watcher/index.ts';

/**
 * Places the frame keeps for the background services: the count of favorites with new episodes
 * or chapters beside "Favorit", and the update banner above the content.
 */
export function NewItemsBadgeSlot({ className }: { className: string }) {
  return <NewItemsBadge className={className} />;
}

export function UpdateBannerSlot() {
  return <UpdateBanner />;
}
