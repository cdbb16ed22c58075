import type { ScheduleDay } from '../../engine/otakudesu/records.ts';
import { chosenDay, dayDateLabel, orderScheduleDays } from './scheduleDays.ts';

const ref = (id: string) => ({ id, title: `Judul ${id}` });

const SCHEDULE: ScheduleDay[] = [
  { day: 'Senin', anime: [ref('a')] },
  { day: 'Selasa', anime: [] },
  { day: 'Random', anime: [ref('r')] },
  { day: 'Rabu', anime: [ref('b'), ref('c')] },
  { day: 'Kamis', anime: [ref('d')] },
  { day: "Jum'at", anime: [ref('e')] },
  { day: 'Sabtu', anime: [ref('f')] },
  { day: 'Minggu', anime: [ref('g')] },
];

// 23 April 2025 was a Wednesday.
const WEDNESDAY = new Date(2025, 3, 23, 22, 30);

test('the week starts today and days that are not weekdays come last', () => {
  const days = orderScheduleDays(SCHEDULE, WEDNESDAY);
  expect(days.map((day) => [day.day, day.offset, day.isToday])).toEqual([
    ['Rabu', 0, true],
    ['Kamis', 1, false],
    ["Jum'at", 2, false],
    ['Sabtu', 3, false],
    ['Minggu', 4, false],
    ['Senin', 5, false],
    ['Selasa', 6, false],
    ['Random', 99, false],
  ]);
});

test('equal offsets keep the source order', () => {
  const days = orderScheduleDays(
    [
      { day: 'Lain', anime: [] },
      { day: 'rabu', anime: [] },
      { day: 'Acak', anime: [] },
      { day: 'RABU', anime: [] },
    ],
    WEDNESDAY,
  );
  expect(days.map((day) => day.day)).toEqual(['rabu', 'RABU', 'Lain', 'Acak']);
});

test('date labels count the offset from today in the local calendar, across a month end', () => {
  const days = orderScheduleDays(SCHEDULE, new Date(2025, 3, 29, 23, 59));
  expect(days.map((day) => dayDateLabel(day, new Date(2025, 3, 29, 23, 59)))).toEqual([
    'Selasa, 29 April',
    'Rabu, 30 April',
    'Kamis, 1 Mei',
    "Jum'at, 2 Mei",
    'Sabtu, 3 Mei',
    'Minggu, 4 Mei',
    'Senin, 5 Mei',
    'Random',
  ]);
});

test('the favorites filter keeps every day, each with only the favorite titles', () => {
  const days = orderScheduleDays(SCHEDULE, WEDNESDAY, new Set(['c', 'g']));
  expect(days.map((day) => [day.day, day.anime.map((anime) => anime.id)])).toEqual([
    ['Rabu', ['c']],
    ['Kamis', []],
    ["Jum'at", []],
    ['Sabtu', []],
    ['Minggu', ['g']],
    ['Senin', []],
    ['Selasa', []],
    ['Random', []],
  ]);
});

test.each([
  ['Sabtu', 'Sabtu'],
  [null, 'Rabu'],
  ['Jumat', 'Rabu'],
])('with %j chosen the day shown is %s', (chosen, shown) => {
  expect(chosenDay(orderScheduleDays(SCHEDULE, WEDNESDAY), chosen)?.day).toBe(shown);
});
