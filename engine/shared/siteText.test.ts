import {
  chapterLabel,
  chapterNumberOf,
  durationText,
  episodeLabel,
  episodeNumberOf,
  fallbackNumberOf,
  normalizeDayName,
  scoreOf,
  mangaStatusText,
  statusText,
} from './siteText.ts';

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

describe('mangaStatusText', () => {
  test.each([
    ['Ongoing', 'Berjalan'],
    [' ONGOING ', 'Berjalan'],
    ['End', 'Tamat'],
    ['completed', 'Tamat'],
    ['Hiatus', 'Hiatus'],
  ])('%j reads %j', (status, expected) => {
    expect(mangaStatusText(status)).toBe(expected);
  });
});

describe('numbers and labels of episodes and chapters', () => {
  test.each([
    ['Episode 12 Subtitle Indonesia', 12],
    ['Ksatria Bulan Perak episode   07 Sub Indo', 7],
    ['Episode 12.5', 12],
    ['Movie', null],
    ['Episode', null],
    [`Episode ${'9'.repeat(400)}`, null],
  ])('episodeNumberOf %j is %s', (title, expected) => {
    expect(episodeNumberOf(title)).toBe(expected);
  });

  test.each([
    ['Ksatria Bulan Perak Episode 12 Subtitle Indonesia', 12],
    ['episode 7', 7],
    ['Ksatria Episode 12.5 Subtitle Indonesia', null],
    ['Ksatria Episode 0', null],
    ['Ksatria Bulan Perak Special', null],
    [`Episode ${'9'.repeat(400)}`, null],
  ])('%j is looked up on the second site as %s', (title, number) => {
    expect(fallbackNumberOf(title)).toBe(number);
  });

  test.each([
    ['Chapter 12.5', 12.5],
    ['Pedang Senja chapter 7', 7],
    ['Oneshot', null],
    [`Chapter ${'9'.repeat(400)}`, null],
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

test.each([
  ['Senin', 'senin'],
  ["Jum'at", 'jumat'],
  ['MINGGU', 'minggu'],
  [' Sabtu ', 'sabtu'],
  ['', ''],
])('the day %j is normalised to %j', (day, expected) => {
  expect(normalizeDayName(day)).toBe(expected);
});

test.each([
  ['8.12', 8.12],
  [' 7.5 / 10', 7.5],
  ['9', 9],
  ['N/A', null],
  ['', null],
  [null, null],
  ['Infinity', null],
])('the score text %j reads as %j', (text, score) => {
  expect(scoreOf(text)).toBe(score);
});
