import { clockText, continueRowVisibility, relativeTime } from './text.ts';

const NOW = Date.UTC(2026, 3, 15, 12, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe('relativeTime', () => {
  test.each([
    ['59 seconds ago', NOW - 59 * SECOND, 'baru saja'],
    ['30 seconds ahead', NOW + 30 * SECOND, 'baru saja'],
    ['exactly a minute ago', NOW - MINUTE, '1 menit yang lalu'],
    ['59 minutes ago', NOW - 59 * MINUTE, '59 menit yang lalu'],
    ['three hours ago', NOW - 3 * HOUR, '3 jam yang lalu'],
    ['two hours ahead', NOW + 2 * HOUR, 'dalam 2 jam'],
    ['25 hours ago, counted in days', NOW - 25 * HOUR, 'kemarin'],
    ['two days ago', NOW - 2 * DAY, 'kemarin dulu'],
    ['ten days ago', NOW - 10 * DAY, '10 hari yang lalu'],
  ])('%s', (_case, timestamp, expected) => {
    expect(relativeTime(timestamp, NOW)).toBe(expected);
  });
});

describe('clockText', () => {
  test.each([
    [0, '0:00'],
    [59.9, '0:59'],
    [61, '1:01'],
    [600, '10:00'],
    [3599.99, '59:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
    [36000 + 61, '10:01:01'],
  ])('%s seconds read %s', (seconds, expected) => {
    expect(clockText(seconds)).toBe(expected);
  });
});

test('continue rows hide the second card below 768 px and later ones below 1280 px', () => {
  expect([0, 1, 2, 3].map(continueRowVisibility)).toEqual([
    undefined,
    'hide-below-768',
    'hide-below-1280',
    'hide-below-1280',
  ]);
});
