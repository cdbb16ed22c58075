import { pageFromParam } from './pageParam.ts';

test.each([
  [null, 1],
  ['', 1],
  ['abc', 1],
  ['0', 1],
  ['-2', 1],
  ['2.5', 1],
  ['3', 3],
  [' 4 ', 4],
])('the page parameter %j means page %s', (value, page) => {
  expect(pageFromParam(value)).toBe(page);
});
