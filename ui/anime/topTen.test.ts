import { rankTopTen, scoreText } from './topTen.ts';
import { detail, summary } from './testSupport.ts';

test.each([
  [8.1, '8.10'],
  [9, '9.00'],
  [7.456, '7.46'],
])('the score %s is written %s', (score, text) => {
  expect(scoreText(score)).toBe(text);
});

test('the best ten by score, ties in list order, unscored and repeated titles left out', () => {
  const scores: Record<string, string | null> = {
    a: '7.00',
    b: null,
    c: '8.50',
    d: 'belum ada',
    e: '7.00',
    f: '9.10',
    g: '6.1',
    h: '6.2',
    i: '6.3',
    j: '6.4',
    k: '6.5',
    l: '6.6',
    m: '5.0',
  };
  const titles = [...Object.keys(scores), 'c'].map((id) => summary(id));
  const ranked = rankTopTen(titles, (id) =>
    id === 'missing' ? undefined : detail(id, { score: scores[id] }),
  );
  expect(ranked.map((entry) => [entry.rank, entry.anime.id, entry.score])).toEqual([
    [1, 'f', 9.1],
    [2, 'c', 8.5],
    [3, 'a', 7],
    [4, 'e', 7],
    [5, 'l', 6.6],
    [6, 'k', 6.5],
    [7, 'j', 6.4],
    [8, 'i', 6.3],
    [9, 'h', 6.2],
    [10, 'g', 6.1],
  ]);
});

test('titles whose detail did not arrive are left out', () => {
  const titles = [summary('a'), summary('b')];
  const ranked = rankTopTen(titles, (id) => (id === 'a' ? undefined : detail(id, { score: '7' })));
  expect(ranked.map((entry) => entry.anime.id)).toEqual(['b']);
  expect(rankTopTen(titles, () => undefined)).toEqual([]);
});
