import { chapterNeighbours } from './chapterNeighbours.ts';

const NEWEST_FIRST = [
  { id: 'c-3', title: 'Chapter 3', date: null },
  { id: 'c-2', title: 'Chapter 2', date: null },
  { id: 'c-1', title: 'Chapter 1', date: null },
];

test.each([
  ['the newest', 'c-3', 'c-2', null, 'Chapter 3', true],
  ['a middle one', 'c-2', 'c-1', 'c-3', 'Chapter 2', false],
  ['the oldest', 'c-1', null, 'c-2', 'Chapter 1', false],
  ['one missing from the list', 'c-9', null, null, 'Judul Halaman', false],
])('%s chapter: previous %s, next %s', (_, id, previous, next, title, isNewest) => {
  const found = chapterNeighbours(NEWEST_FIRST, id, 'Judul Halaman');
  expect(found.previous?.id ?? null).toBe(previous);
  expect(found.next?.id ?? null).toBe(next);
  expect(found.title).toBe(title);
  expect(found.isNewest).toBe(isNewest);
});

test('without the manga there are no neighbours and the title is the page title, if any', () => {
  expect(chapterNeighbours(undefined, 'c-2', 'Judul Halaman')).toEqual({
    previous: null,
    next: null,
    title: 'Judul Halaman',
    isNewest: false,
  });
  expect(chapterNeighbours(undefined, 'c-2', undefined).title).toBe('');
});
