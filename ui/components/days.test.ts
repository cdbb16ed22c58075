import { normalizeDayName } from '../../engine/shared/index.ts';
import { DAY_COLORS, dayColor } from './days.ts';

test.each([
  ['Senin', '#38b6ff'],
  ["Jum'at", '#3ccf7a'],
  ['MINGGU', '#ff6b9a'],
  [' Sabtu ', '#f7c531'],
  ['', null],
  [null, null],
  [undefined, null],
  ['Random', null],
  ['constructor', null],
])('dayColor of %j is %s', (day, expected) => {
  expect(dayColor(day)).toBe(expected);
});

test('every weekday has its own colour under its normalised name', () => {
  const days = ['Senin', 'Selasa', 'Rabu', 'Kamis', "Jum'at", 'Sabtu', 'Minggu'];
  expect(days.map(normalizeDayName)).toEqual(Object.keys(DAY_COLORS));
  expect(new Set(Object.values(DAY_COLORS)).size).toBe(7);
});
