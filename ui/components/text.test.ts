import {
  chapterLabel,
  chapterNumberOf,
  clockText,
  continueRowVisibility,
  durationText,
  episodeLabel,
  episodeNumberOf,
  relativeTime,
  statusText,
} from './text.ts';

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

describe('durationText', () => {
  test.each([
    ['24 min. per ep.', true, '24 mnt/ep'],
    ['24 Min. Per Ep.', true, '24 mnt/ep'],
    ['23 min', true, '23 mnt/ep'],
    ['1 hr. 52 min.', false, '1 jam 52 mnt'],
    ['  1 hr 30 min per ep  ', true, '1 jam 30 mnt/ep'],
    ['Unknown', false, 'Unknown'],
    ['24 min.per ep', true, '24 mnt/ep'],
  ])('%j (per episode: %s) reads %j', (source, perEpisode, expected) => {
    expect(durationText(source, perEpisode)).toBe(expected);
  });

  test('the per-episode ending is on by default', () => {
    expect(durationText('24 min.')).toBe('24 mnt/ep');
  });

  test("a malformed page's long run of spaces is read in one pass", () => {
    // A pattern that began with the spaces took about a minute over these.
    const spaces = ' '.repeat(200_000);
    expect(durationText(`24 min.${spaces}x`, false)).toBe(`24 mnt${spaces}x`);
  });
});

describe('statusText', () => {
  test.each([
    [' Ongoing ', 'Sedang tayang'],
    ['ONGOING', 'Sedang tayang'],
    ['Completed', 'Tamat'],
    ['complete', 'Tamat'],
    ['Upcoming', 'Upcoming'],
    [' Upcoming ', ' Upcoming '],
  ])('%j reads %j', (status, expected) => {
    expect(statusText(status)).toBe(expected);
  });
});

describe('numbers and labels of episodes and chapters', () => {
  test.each([
    ['Episode 12 Subtitle Indonesia', 12],
    ['Ksatria Bulan Perak episode   07 Sub Indo', 7],
    ['Episode 12.5', 12],
    ['Movie', null],
    ['Episode', null],
  ])('episodeNumberOf %j is %s', (title, expected) => {
    expect(episodeNumberOf(title)).toBe(expected);
  });

  test.each([
    ['Chapter 12.5', 12.5],
    ['Pedang Senja chapter 7', 7],
    ['Oneshot', null],
  ])('chapterNumberOf %j is %s', (title, expected) => {
    expect(chapterNumberOf(title)).toBe(expected);
  });

  test.each([
    [episodeLabel, 'Episode 12', '12'],
    [episodeLabel, 'EPISODE  3 End', '3 End'],
    [episodeLabel, 'Special Episode 3', 'Special Episode 3'],
    [chapterLabel, 'Chapter 12.5', '12.5'],
    [chapterLabel, 'Extra Chapter', 'Extra Chapter'],
  ])('%o of %j is %j', (label, title, expected) => {
    expect(label(title)).toBe(expected);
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
