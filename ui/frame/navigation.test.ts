import {
  MAIN_TABS,
  NAV_ITEMS,
  SHORT_LABELS,
  activeTabIndex,
  isNavItemActive,
} from './navigation.ts';

const item = (label: string) => NAV_ITEMS.find((nav) => nav.label === label)!;

test('the seven items and the five main tabs, in order', () => {
  expect(NAV_ITEMS.map((nav) => nav.to)).toEqual([
    '/',
    '/manga',
    '/schedule',
    '/history',
    '/favorites',
    '/downloads',
    '/settings',
  ]);
  expect(MAIN_TABS.map((nav) => SHORT_LABELS[nav.to] ?? nav.label)).toEqual([
    'Anime',
    'Komik',
    'Jadwal',
    'Riwayat',
    'Favorit',
  ]);
});

test.each([
  ['Anime', '/', true],
  ['Anime', '/anime/ksatria', true],
  ['Anime', '/anime', true],
  ['Anime', '/watch/ksatria-episode-1', true],
  ['Anime', '/movie/pedang', true],
  ['Anime', '/genres/action', true],
  ['Anime', '/animex', false],
  ['Anime', '/manga', false],
  ['Anime', '/settings', false],
  ['Komik', '/manga', true],
  ['Komik', '/manga/pedang-senja', true],
  ['Komik', '/read/pedang-senja-chapter-1', true],
  ['Komik', '/mangaka', false],
  ['Komik', '/', false],
  ['Jadwal rilis', '/schedule', true],
  ['Jadwal rilis', '/schedule/senin', true],
  ['Riwayat', '/history', true],
  ['Favorit', '/favorites', true],
  ['Pengaturan', '/settings', true],
  ['Pengaturan', '/', false],
])('%s is current at %s: %s', (label, path, expected) => {
  expect(isNavItemActive(item(label), path)).toBe(expected);
});

test.each([
  ['/', 0],
  ['/anime/ksatria', 0],
  ['/read/chapter-1', 1],
  ['/schedule', 2],
  ['/favorites', 4],
  ['/settings', -1],
])('the tab current at %s is %s', (path, index) => {
  expect(activeTabIndex(path)).toBe(index);
});
