import { UpdateBanner } from '../../services/UpdateBanner.tsx';

/**
 * Places the frame keeps for the background services: the count of favorites with new episodes
 * or chapters beside "Favorit", and the update banner above the content. The badge shows nothing
 * until its service fills it.
 */
export function NewItemsBadgeSlot(_props: { className: string }) {
  return null;
}

export function UpdateBannerSlot() {
  return <UpdateBanner />;
}
