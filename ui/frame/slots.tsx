/**
 * Places the frame keeps for the background services: the count of favorites with new episodes
 * or chapters beside "Favorit", and the update banner above the content. Both show nothing until
 * their services fill them.
 */
export function NewItemsBadgeSlot(_props: { className: string }) {
  return null;
}

export function UpdateBannerSlot() {
  return null;
}
