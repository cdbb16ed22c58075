import {
  baseTitle,
  normalizeTitle,
  pickAlternateTitles,
  rankResults,
  titleSimilarity,
  type TitledItem,
} from './titles.ts';

describe('normalizeTitle', () => {
  it.each([
    ['Kaze no Tabi: Shippuu Sub Indo', 'kazenotabishippuu'],
    ['Kaze no Tabi Subtitle Indonesia', 'kazenotabi'],
    ['SUB INDO Kaze sub indo no sub indo Tabi', 'kazenotabi'],
    ['銀色の月の騎士', ''],
    ['Pokémon: Kōri 2', 'pokmonkri2'],
    ['  Re:Zero — kara 3!  ', 'rezerokara3'],
    ['', ''],
  ])('%j gives %j', (title, form) => {
    expect(normalizeTitle(title)).toBe(form);
  });
});

describe('baseTitle', () => {
  it.each([
    ['a run of spaces', `Sora${' '.repeat(20_000)}x`, `Sora${' '.repeat(20_000)}x`],
    ['a run of spaces before a remark', `Sora${' '.repeat(20_000)}movie`, 'Sora'],
    ['repeated remark words', `Sora ${'movie '.repeat(3_000)}`, 'Sora'],
  ])('reads a hostile title of %s like any other', (_case, text, expected) => {
    expect(baseTitle(text)).toBe(expected);
  });

  it.each([
    ['Hoshi no Umi: Kaiko-hen', 'Hoshi no Umi'],
    ['Sora Gakuen 5th Season', 'Sora Gakuen'],
    ['Sora Gakuen Season 2', 'Sora Gakuen'],
    ['Sora Gakuen season2 Sub Indo', 'Sora Gakuen'],
    ['Tetsu no Kabe The Final Season Part 2', 'Tetsu no Kabe'],
    ['Tetsu no Kabe Final Season', 'Tetsu no Kabe'],
    ['Tetsu no Kabe Part 2', 'Tetsu no Kabe'],
    ['Kota OVA 2', 'Kota'],
    ['Kota S2', 'Kota'],
    ['Kota Movie: Gerhana', 'Kota'],
    ['Kota ONA', 'Kota'],
    ['Kota Special', 'Kota'],
    ['Kota BD Batch', 'Kota'],
    ['Kota Ovation', 'Kota Ovation'],
    ['Kota Specials', 'Kota Specials'],
    ['Movie Kota', 'Movie Kota'],
    ['  Kota  ', 'Kota'],
  ])('%j gives %j', (title, base) => {
    expect(baseTitle(title)).toBe(base);
  });
});

describe('pickAlternateTitles', () => {
  it.each([
    [
      'bases of the candidates, in order',
      'ksatria',
      ["Gin'iro no Tsuki no Kishi", 'Knight of the Silver Moon: Season 2'],
      undefined,
      ["Gin'iro no Tsuki no Kishi", 'Knight of the Silver Moon'],
    ],
    [
      'nothing that normalises to the query',
      'Aozora Gakuen',
      ['aozora-gakuen', 'AOZORA GAKUEN 2nd Season', 'Blue Sky Academy'],
      undefined,
      ['Blue Sky Academy'],
    ],
    [
      'nothing shorter than three characters once normalised',
      'ksatria',
      ['銀色の月の騎士', 'K-2', 'Abc'],
      undefined,
      ['Abc'],
    ],
    [
      'the candidate itself when its base is too short',
      'ksatria',
      ['Xy Season 2', 'Ab: The Long Road'],
      undefined,
      ['Xy Season 2', 'Ab: The Long Road'],
    ],
    [
      'no repeats of an earlier pick',
      'ksatria',
      ['Mahou no Panya-san', 'Mahou no Panya-san Movie', 'mahou no panyasan'],
      undefined,
      ['Mahou no Panya-san'],
    ],
    [
      'at most three',
      'q',
      ['Satu', 'Dua Dua', 'Tiga', 'Empat'],
      undefined,
      ['Satu', 'Dua Dua', 'Tiga'],
    ],
    ['at most the given maximum', 'q', ['Satu', 'Dua Dua', 'Tiga'], 1, ['Satu']],
  ])('picks %s', (_name, query, candidates, max, picked) => {
    expect(pickAlternateTitles(query, candidates, max)).toEqual(picked);
  });
});

describe('titleSimilarity', () => {
  it.each([
    ['equal texts', 'kazenotabi', 'kazenotabi', 2],
    ['one inside the other', 'abc', 'abcd', 1],
    ['the other inside the one', 'abcd', 'bc', 1],
    ['one shared bigram of four and four', 'night', 'nacht', 0.25],
    ['repeated bigrams matched once each', 'aaaa', 'aab', 0.4],
    ['a single character not contained', 'x', 'abc', 0],
    ['an empty side', '', 'abc', 0],
    ['both empty', '', '', 0],
    ['nothing shared', 'abc', 'xyz', 0],
  ])('%s', (_name, a, b, score) => {
    expect(titleSimilarity(a, b)).toBeCloseTo(score, 10);
    expect(titleSimilarity(b, a)).toBeCloseTo(score, 10);
  });
});

describe('rankResults', () => {
  const item = (id: string, title = id): TitledItem => ({ id, title });
  const ids = (items: TitledItem[]) => items.map(({ id }) => id);

  it('drops weak results once an exact match exists', () => {
    const ranked = rankResults(
      [[item('a', 'Kaze no Tabi 2'), item('b', 'Sora Gakuen'), item('c', 'Kaze no Tabi')]],
      ['Kaze no Tabi'],
    );
    expect(ids(ranked)).toEqual(['c', 'a']);
  });

  it('keeps every result when the best scores 0.7, best first', () => {
    // 7 shared bigrams of 10 and 10 make 0.7; 'abxx' shares one of 3 and 10.
    const lists = [[item('weak', 'Abxx'), item('best', 'Abcdefghijk'), item('none', 'Qqq')]];
    const ranked = rankResults(lists, ['abcdefghxyz']);
    expect(ids(ranked)).toEqual(['best', 'weak', 'none']);
  });

  it('keeps the merged order among equal scores and when no query can score', () => {
    const lists = [[item('b'), item('a')], [item('c')]];
    expect(ids(rankResults(lists, ['x']))).toEqual(['b', 'a', 'c']);
    expect(ids(rankResults(lists, []))).toEqual(['b', 'a', 'c']);
  });

  it('keeps the first occurrence of an id, at its first place', () => {
    const first = item('dup', 'Sora Gakuen');
    const ranked = rankResults(
      [
        [item('x', 'Lain'), first],
        [item('dup', 'Sora Gakuen Sub Indo'), item('y', 'Lagi')],
      ],
      ['q'],
    );
    expect(ranked).toEqual([item('x', 'Lain'), first, item('y', 'Lagi')]);
  });

  it('scores each item against the best of several queries', () => {
    const ranked = rankResults(
      [[item('a', 'Lain'), item('b', 'Blue Sky Academy'), item('c', 'Aozora Gakuen')]],
      ['Aozora Gakuen', 'Blue Sky Academy Sub Indo'],
    );
    expect(ids(ranked)).toEqual(['b', 'c']);
  });

  it('answers an empty list for no results', () => {
    expect(rankResults([[], []], ['kaze'])).toEqual([]);
  });
});
