import {
  prefetchPages,
  spreadIndexOf,
  spreadsOf,
  turn,
  turnOfClick,
  turnOfKey,
  type PagedPlace,
  type Spread,
} from './pagedLayout.ts';

const W = true;
const _ = undefined;

describe('spreadsOf', () => {
  it.each<[string, number, boolean, (boolean | undefined)[], boolean, Spread[]]>([
    ['one page at a time', 4, false, [], false, [[0], [1], [2], [3]]],
    ['the cover alone, then pairs, an even count', 6, true, [], false, [[0], [1, 2], [3, 4], [5]]],
    ['an odd count ends on a pair', 5, true, [], false, [[0], [1, 2], [3, 4]]],
    ['shift on pairs the cover', 5, true, [], true, [[0, 1], [2, 3], [4]]],
    ['a wide page alone', 7, true, [_, _, _, W], false, [[0], [1, 2], [3], [4, 5], [6]]],
    [
      'a wide page at a pair’s second place',
      6,
      true,
      [_, _, W],
      false,
      [[0], [1], [2], [3, 4], [5]],
    ],
    ['a wide cover with shift on', 3, true, [W], true, [[0], [1, 2]]],
    ['a single page chapter', 1, true, [], true, [[0]]],
    ['no pages', 0, true, [], false, []],
    ['wide pages do not matter one at a time', 3, false, [W, W], false, [[0], [1], [2]]],
  ])('%s', (_name, count, twoUp, wide, shift, expected) => {
    expect(spreadsOf(count, twoUp, wide, shift)).toEqual(expected);
  });
});

describe('turnOfKey', () => {
  it.each([
    ['ArrowLeft', false, 'rtl', 'next'],
    ['ArrowRight', false, 'rtl', 'previous'],
    ['ArrowLeft', false, 'ltr', 'previous'],
    ['ArrowRight', false, 'ltr', 'next'],
    [' ', false, 'rtl', 'next'],
    [' ', true, 'ltr', 'previous'],
    ['PageDown', false, 'rtl', 'next'],
    ['PageUp', false, 'ltr', 'previous'],
    ['Home', false, 'rtl', 'first'],
    ['End', false, 'ltr', 'last'],
    ['ArrowDown', false, 'rtl', null],
    ['Enter', false, 'ltr', null],
  ] as const)('%s (shift %s) reading %s turns %s', (key, shiftKey, direction, expected) => {
    expect(turnOfKey(key, shiftKey, direction)).toBe(expected);
  });

  it.each([
    [100, 'rtl', 'next'],
    [700, 'rtl', 'previous'],
    [100, 'ltr', 'previous'],
    [700, 'ltr', 'next'],
  ] as const)('a click at %s of 800 reading %s turns %s', (x, direction, expected) => {
    expect(turnOfClick(x, 800, direction)).toBe(expected);
  });
});

describe('turn', () => {
  const spreads = spreadsOf(6, true, [], false); // [0] [1,2] [3,4] [5]
  const at = (page: number, end: PagedPlace['end'] = null): PagedPlace => ({ page, end });

  it.each<[string, PagedPlace, Parameters<typeof turn>[2], ReturnType<typeof turn>]>([
    ['on from the cover', at(0), 'next', { place: at(1) }],
    ['on from the second page of a pair', at(2), 'next', { place: at(3) }],
    ['back to the spread before', at(3), 'previous', { place: at(1) }],
    ['past the last page: the end panel', at(5), 'next', { place: at(5, 'after') }],
    ['on again from the end panel: the next chapter', at(5, 'after'), 'next', { open: 'next' }],
    ['back from the end panel: the last spread', at(5, 'after'), 'previous', { place: at(5) }],
    ['before the first page: the panel', at(0), 'previous', { place: at(0, 'before') }],
    ['back again: the previous chapter', at(0, 'before'), 'previous', { open: 'previous' }],
    ['on from the first panel: the cover', at(0, 'before'), 'next', { place: at(0) }],
    ['home', at(4), 'first', { place: at(0) }],
    ['end', at(1), 'last', { place: at(5) }],
  ])('%s', (_name, place, step, expected) => {
    expect(turn(spreads, place, step)).toEqual(expected);
  });

  it('keeps the page across a change of mode: the spread shown is the one holding it', () => {
    const single = spreadsOf(6, false, [], false);
    const double = spreadsOf(6, true, [], false);
    expect(double[spreadIndexOf(double, 4)]).toEqual([3, 4]);
    expect(single[spreadIndexOf(single, 4)]).toEqual([4]);
    expect(turn(double, at(4), 'next')).toEqual({ place: at(5) });
    expect(spreadIndexOf(double, 99)).toBe(3);
  });
});

describe('prefetchPages', () => {
  it.each<[Spread, number, number[]]>([
    [[0], 12, [1, 2, 3]],
    [[4, 5], 12, [3, 6, 7, 8]],
    [[10], 12, [9, 11]],
  ])('around %j of %s pages: %j', (spread, count, expected) => {
    expect(prefetchPages(spread, count)).toEqual(expected);
  });
});
