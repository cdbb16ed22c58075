import { NavigationType } from 'react-router';
import { pageTransitionClass, type ChosenTransition, type ShownEntry } from './pageTransition.ts';

const entry = (path: string, overrides: Partial<ShownEntry> = {}): ShownEntry => ({
  path,
  swipe: undefined,
  navigationType: NavigationType.Push,
  ...overrides,
});

const from = (path: string): ChosenTransition => ({ path, transition: null });

test('the first page shown has no animation, whatever brought it', () => {
  expect(pageTransitionClass(null, entry('/', { swipe: 'next' }))).toEqual(from('/'));
});

test.each([
  ['a swipe to the next tab', '/schedule', entry('/history', { swipe: 'next' }), 'page-from-right'],
  [
    'a swipe back, even on a back navigation',
    '/history',
    entry('/schedule', { swipe: 'previous', navigationType: NavigationType.Pop }),
    'page-from-left',
  ],
  ['between two navigation items', '/', entry('/settings'), 'page-fade'],
  [
    'between two navigation items going back',
    '/settings',
    entry('/', { navigationType: NavigationType.Pop }),
    'page-fade',
  ],
  [
    'back from a detail page',
    '/anime/ksatria',
    entry('/', { navigationType: NavigationType.Pop }),
    'page-from-left',
  ],
  ['into a detail page', '/', entry('/anime/ksatria'), 'page-from-right'],
  [
    'a replaced entry',
    '/search',
    entry('/', { navigationType: NavigationType.Replace }),
    'page-from-right',
  ],
  ['an unknown swipe value', '/', entry('/manga', { swipe: 'up' }), 'page-fade'],
])('%s', (_case, previousPath, shown, expected) => {
  expect(pageTransitionClass(from(previousPath), shown)).toEqual({
    path: shown.path,
    transition: expected,
  });
});

test('the choice is kept while the path stays, whatever happens to the query string', () => {
  const chosen = pageTransitionClass(from('/'), entry('/anime/ksatria'));
  const again = pageTransitionClass(
    chosen,
    entry('/anime/ksatria', { navigationType: NavigationType.Pop, swipe: 'previous' }),
  );
  expect(again).toBe(chosen);
});
