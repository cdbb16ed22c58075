import {
  BookOpen,
  CalendarDays,
  Download,
  Heart,
  History,
  Settings,
  Tv,
  type LucideIcon,
} from 'lucide-react';

export interface NavItem {
  /** The path the item opens. */
  to: string;
  label: string;
  icon: LucideIcon;
  /** Further path prefixes under which the item counts as current. */
  also: readonly string[];
}

export const NAV_ITEMS: readonly NavItem[] = [
  { to: '/', label: 'Anime', icon: Tv, also: ['/anime', '/watch', '/movie', '/genres'] },
  { to: '/manga', label: 'Komik', icon: BookOpen, also: ['/read'] },
  { to: '/schedule', label: 'Jadwal rilis', icon: CalendarDays, also: [] },
  { to: '/history', label: 'Riwayat', icon: History, also: [] },
  { to: '/favorites', label: 'Favorit', icon: Heart, also: [] },
  { to: '/downloads', label: 'Unduhan', icon: Download, also: [] },
  { to: '/settings', label: 'Pengaturan', icon: Settings, also: [] },
];

/** The bottom tab bar's items and the order of swipe navigation: all but downloads and settings. */
export const MAIN_TABS: readonly NavItem[] = NAV_ITEMS.slice(0, 5);

/** Labels that the bottom tab bar shortens. */
/** The entry the narrow top bar links to beside the settings gear. */
export const DOWNLOADS_ITEM = NAV_ITEMS[5];

export const SHORT_LABELS: Readonly<Record<string, string>> = { '/schedule': 'Jadwal' };

/** Whether `path` lies at the item's own path or below one of its prefixes. */
export function isNavItemActive(item: NavItem, path: string): boolean {
  return [item.to, ...item.also].some(
    (prefix) => path === prefix || (prefix !== '/' && path.startsWith(`${prefix}/`)),
  );
}

/** The index of the first main tab that is current at `path`; −1 when none is. */
export function activeTabIndex(path: string): number {
  return MAIN_TABS.findIndex((item) => isNavItemActive(item, path));
}
