import { isPermissionGranted, requestPermission, showNotification } from '../../bridge/index.ts';
import type { NewItemMap } from './newItems.ts';

/** What the host's `show_notification` shows: one per favorite and new total. */
export interface NotificationRequest {
  readonly title: string;
  readonly body: string;
  /** The screen that activating the notification opens. */
  readonly path: string;
}

/** A favorite as the notifier reads it. */
export interface NotifiedFavorite {
  readonly id: string;
  readonly title: string;
  readonly seen: number | null;
  readonly notified: number | null;
}

/** A favorite whose current total was not announced yet; `count` is the total beyond the seen. */
export interface Candidate {
  readonly id: string;
  readonly title: string;
  readonly count: number;
  readonly total: number;
}

/**
 * The favorites, in their order, whose current total (seen count plus new items) exceeds the
 * total last announced (none counting as 0).
 */
export function notificationCandidates(
  favorites: readonly NotifiedFavorite[],
  newItems: NewItemMap,
): Candidate[] {
  return favorites.flatMap(({ id, title, seen, notified }) => {
    const count = newItems.get(id);
    if (count === undefined || seen === null) return [];
    const total = seen + count;
    return total > (notified ?? 0) ? [{ id, title, count, total }] : [];
  });
}

export function totalsOf(candidates: readonly Candidate[]): Record<string, number> {
  return Object.fromEntries(candidates.map(({ id, total }) => [id, total]));
}

export function notificationRequest(
  { title, count }: Candidate,
  noun: 'episode' | 'chapter',
  path: string,
): NotificationRequest {
  return { title, body: `${count} ${noun} baru sudah rilis`, path };
}

/** Whether the host lets the page notify, asking for the permission when it is not given yet. */
export async function notificationsPermitted(): Promise<boolean> {
  return (await isPermissionGranted()) || (await requestPermission()) === 'granted';
}

/**
 * Shows `requests` one after another, each once the host has shown the one before. A refused
 * permission shows none; a request the host fails ends the batch. Never fails.
 */
export async function raiseNotifications(requests: readonly NotificationRequest[]): Promise<void> {
  try {
    if (!(await notificationsPermitted())) return;
    for (const request of requests) await showNotification(request);
  } catch {
    // Announcing is best effort: the totals are already marked, nothing is retried.
  }
}
