import fc from 'fast-check';
import { historyRow } from './fixtures.ts';
import { DEFAULT_LIBRARY } from './types.ts';
import { validateLibrary } from './validate.ts';

/** Validates the JSON text, as loading and importing do. */
const fromText = (text: string) => validateLibrary(JSON.parse(text));
const withField = (field: string, value: unknown) =>
  validateLibrary({ version: 1, [field]: value });

describe('validateLibrary, whole value', () => {
  it.each([
    ['null', null],
    ['undefined', undefined],
    ['a number', 1],
    ['a string', '{"version":1}'],
    ['a boolean', true],
    ['an empty list', []],
    ['a list holding a library', [{ version: 1 }]],
    ['an object without version', {}],
    ['version as a string', { version: '1' }],
    ['version 2', { version: 2 }],
    ['version 0', { version: 0 }],
    ['version true', { version: true }],
    ['version as "NaN"', { version: 'NaN' }],
  ])('rejects %s', (_name, value) => {
    expect(validateLibrary(value)).toBeNull();
  });

  it('rejects a version that only a "__proto__" member carries', () => {
    expect(fromText('{"__proto__":{"version":1}}')).toBeNull();
  });

  it('gives the default library for a value holding only version 1', () => {
    expect(validateLibrary({ version: 1 })).toEqual(DEFAULT_LIBRARY);
  });

  it('writes the fields in their fixed order and ignores unknown ones', () => {
    const library = validateLibrary({ mangaFavorites: [], extra: 5, version: 1 });
    expect(Object.keys(library!)).toEqual([
      'version',
      'history',
      'favorites',
      'watchedEpisodeIds',
      'progress',
      'preferredQuality',
      'reading',
      'readChapterIds',
      'mangaFavorites',
      'readerLayouts',
    ]);
  });

  it.each(['history', 'favorites', 'reading', 'mangaFavorites', 'watchedEpisodeIds'])(
    'takes %s of the wrong kind as an empty list',
    (field) => {
      for (const value of [{}, 'abc', 5, null, true, { 0: 'a', length: 1 }]) {
        expect(withField(field, value)![field as 'history']).toEqual([]);
      }
    },
  );
});

describe('validateLibrary, rows', () => {
  const history = {
    animeId: 'one-piece',
    animeTitle: 'One Piece',
    posterUrl: 'https://img.test/op.jpg',
    episodeId: 'op-episode-1100',
    episodeTitle: 'Episode 1100',
    watchedAt: 1_700_000_000_000,
  };
  const favorite = {
    animeId: 'one-piece',
    title: 'One Piece',
    posterUrl: null,
    addedAt: 1_700_000_000_000,
    seenEpisodeCount: 1100,
    notifiedEpisodeCount: 1099,
  };
  const reading = {
    mangaId: 'berserk',
    title: 'Berserk',
    posterUrl: null,
    chapterId: 'berserk-chapter-370',
    chapterTitle: 'Chapter 370',
    readAt: 1_700_000_000_000,
    page: 4,
  };
  const mangaFavorite = {
    mangaId: 'berserk',
    title: 'Berserk',
    posterUrl: null,
    addedAt: 1_700_000_000_000,
    seenChapterCount: 370,
    notifiedChapterCount: null,
  };

  // [case, field, row given, row kept (null: dropped)]
  it.each<[string, string, object, object | null]>([
    ['a complete history row', 'history', history, history],
    [
      'a history row without episodeTitle',
      'history',
      { ...history, episodeTitle: undefined },
      { ...history, episodeTitle: 'op-episode-1100' },
    ],
    [
      'a history row with an empty episodeTitle',
      'history',
      { ...history, episodeTitle: '' },
      { ...history, episodeTitle: 'op-episode-1100' },
    ],
    ['a history row without watchedAt', 'history', { ...history, watchedAt: undefined }, null],
    ['watchedAt as a numeric string', 'history', { ...history, watchedAt: '1700000000000' }, null],
    ['watchedAt as "NaN"', 'history', { ...history, watchedAt: 'NaN' }, null],
    ['watchedAt as "Infinity"', 'history', { ...history, watchedAt: 'Infinity' }, null],
    [
      'a huge finite watchedAt',
      'history',
      { ...history, watchedAt: 1.7e308 },
      { ...history, watchedAt: 1.7e308 },
    ],
    [
      'a negative watchedAt',
      'history',
      { ...history, watchedAt: -5 },
      { ...history, watchedAt: -5 },
    ],
    ['an empty animeId', 'history', { ...history, animeId: '' }, null],
    [
      'a white-space animeId',
      'history',
      { ...history, animeId: ' ' },
      { ...history, animeId: ' ' },
    ],
    ['a numeric animeId', 'history', { ...history, animeId: 7 }, null],
    ['an animeTitle of null', 'history', { ...history, animeTitle: null }, null],
    ['an episodeId list', 'history', { ...history, episodeId: ['x'] }, null],
    [
      'an empty posterUrl',
      'history',
      { ...history, posterUrl: '' },
      { ...history, posterUrl: null },
    ],
    [
      'a numeric posterUrl',
      'history',
      { ...history, posterUrl: 5 },
      { ...history, posterUrl: null },
    ],
    ['extra fields', 'history', { ...history, admin: true, constructor: 'x' }, history],
    ['a complete favorite', 'favorites', favorite, favorite],
    [
      'counts that are negative or fractional',
      'favorites',
      { ...favorite, seenEpisodeCount: -1, notifiedEpisodeCount: 2.5 },
      { ...favorite, seenEpisodeCount: null, notifiedEpisodeCount: null },
    ],
    [
      'counts as strings',
      'favorites',
      { ...favorite, seenEpisodeCount: '12', notifiedEpisodeCount: 'NaN' },
      { ...favorite, seenEpisodeCount: null, notifiedEpisodeCount: null },
    ],
    [
      'a count of 0',
      'favorites',
      { ...favorite, seenEpisodeCount: 0 },
      { ...favorite, seenEpisodeCount: 0 },
    ],
    ['a favorite without addedAt', 'favorites', { ...favorite, addedAt: null }, null],
    ['a favorite without title', 'favorites', { ...favorite, title: undefined }, null],
    ['a complete reading row', 'reading', reading, reading],
    ['page -3', 'reading', { ...reading, page: -3 }, { ...reading, page: 0 }],
    ['page 2.5', 'reading', { ...reading, page: 2.5 }, { ...reading, page: 0 }],
    ['page as a string', 'reading', { ...reading, page: '4' }, { ...reading, page: 0 }],
    [
      'a reading row without page',
      'reading',
      { ...reading, page: undefined },
      { ...reading, page: 0 },
    ],
    [
      'a reading row without chapterTitle',
      'reading',
      { ...reading, chapterTitle: undefined },
      { ...reading, chapterTitle: 'berserk-chapter-370' },
    ],
    ['a reading row without chapterId', 'reading', { ...reading, chapterId: undefined }, null],
    ['a reading row with readAt as a string', 'reading', { ...reading, readAt: '1' }, null],
    ['a complete manga favorite', 'mangaFavorites', mangaFavorite, mangaFavorite],
    [
      'manga counts of the wrong kind',
      'mangaFavorites',
      { ...mangaFavorite, seenChapterCount: -370, notifiedChapterCount: true },
      { ...mangaFavorite, seenChapterCount: null, notifiedChapterCount: null },
    ],
    [
      'a manga favorite without mangaId',
      'mangaFavorites',
      { ...mangaFavorite, mangaId: undefined },
      null,
    ],
  ])('%s', (_name, field, given, kept) => {
    const library = withField(field, [JSON.parse(JSON.stringify(given))])!;
    expect(library[field as 'history']).toEqual(kept === null ? [] : [kept]);
    if (kept !== null)
      expect(Object.keys(library[field as 'history'][0])).toEqual(Object.keys(kept));
  });

  it('drops elements that are not objects and keeps the rest in file order', () => {
    const rows = [null, 'row', 5, [], historyRow('a', 2), historyRow('b', 1)];
    expect(withField('history', rows)!.history.map((row) => row.animeId)).toEqual(['a', 'b']);
  });

  it('drops a watchedAt that overflows to Infinity when parsed', () => {
    const text = `{"version":1,"history":[${JSON.stringify(history).replace('1700000000000', '1e400')}]}`;
    expect(fromText(text)!.history).toEqual([]);
  });

  it('keeps duplicate rows', () => {
    const rows = [historyRow('a', 2), historyRow('a', 1)];
    expect(withField('history', rows)!.history).toEqual(rows);
  });

  it('does not let a "__proto__" member supply a missing field', () => {
    const row = { ...history, watchedAt: undefined };
    const text = `{"version":1,"history":[${JSON.stringify(row).replace('{', '{"__proto__":{"watchedAt":1},')}]}`;
    expect(fromText(text)!.history).toEqual([]);
    expect(({} as { watchedAt?: number }).watchedAt).toBeUndefined();
  });
});

describe('validateLibrary, id lists', () => {
  it.each(['watchedEpisodeIds', 'readChapterIds'])(
    'keeps %s once each, in first-occurrence order, without empty or non-text ids',
    (field) => {
      const ids = ['b', 'a', 'b', '', 5, null, { id: 'c' }, ' ', 'a'];
      expect(withField(field, ids)![field as 'readChapterIds']).toEqual(['b', 'a', ' ']);
    },
  );
});

describe('validateLibrary, progress', () => {
  const entry = { position: 120, duration: 1440, updatedAt: 1_700_000_000_000 };
  it.each<[string, unknown, object | undefined]>([
    ['a valid entry', entry, entry],
    [
      'a position beyond the duration',
      { ...entry, position: 500, duration: 300 },
      { ...entry, position: 300, duration: 300 },
    ],
    ['a negative position', { ...entry, position: -4 }, { ...entry, position: 0 }],
    ['a duration of 0', { ...entry, duration: 0 }, undefined],
    ['a negative duration', { ...entry, duration: -1 }, undefined],
    ['a position as a string', { ...entry, position: '12' }, undefined],
    ['a duration as "NaN"', { ...entry, duration: 'NaN' }, undefined],
    ['no updatedAt', { ...entry, updatedAt: undefined }, undefined],
    ['extra fields', { ...entry, episodeTitle: 'x' }, entry],
    ['a number', 5, undefined],
    ['null', null, undefined],
    ['a list', [120, 1440, 1], undefined],
  ])('%s', (_name, value, kept) => {
    const progress = withField('progress', { 'ep-1': value })!.progress;
    expect(progress['ep-1']).toEqual(kept);
    if (kept) expect(Object.keys(progress['ep-1'])).toEqual(['position', 'duration', 'updatedAt']);
  });

  it.each([
    ['a list', [entry]],
    ['a string', 'x'],
    ['null', null],
  ])('takes progress given as %s as empty', (_name, value) => {
    expect(Object.keys(withField('progress', value)!.progress)).toEqual([]);
  });

  it('drops the empty episode id', () => {
    expect(Object.keys(withField('progress', { '': entry, e: entry })!.progress)).toEqual(['e']);
  });

  it('keeps ids such as "__proto__" as plain keys without touching any prototype', () => {
    const text = `{"version":1,"progress":{"__proto__":${JSON.stringify(entry)},"constructor":${JSON.stringify(entry)}}}`;
    const { progress } = fromText(text)!;
    expect(Object.keys(progress).sort()).toEqual(['__proto__', 'constructor']);
    expect(Object.getPrototypeOf(progress)).toBeNull();
    expect(progress.toString).toBeUndefined();
    expect(({} as Record<string, unknown>).position).toBeUndefined();
  });
});

describe('validateLibrary, preferredQuality', () => {
  it.each<[unknown, number | null]>([
    [0, null],
    [-720, null],
    [720.5, null],
    ['720', null],
    [null, null],
    [true, null],
    [1080, 1080],
    [360, 360],
  ])('%j loads as %j', (given, kept) => {
    expect(withField('preferredQuality', given)!.preferredQuality).toBe(kept);
  });
});

describe('validateLibrary on arbitrary values', () => {
  const field = fc.oneof(fc.jsonValue(), fc.string(), fc.double(), fc.integer());
  const row = fc.dictionary(
    fc.constantFrom('animeId', 'animeTitle', 'episodeId', 'watchedAt', 'title', 'addedAt', 'page'),
    field,
  );
  const libraryLike = fc.record(
    {
      version: fc.constantFrom<unknown>(1, '1', 2, null),
      history: fc.oneof(fc.array(row), field),
      favorites: fc.oneof(fc.array(row), field),
      watchedEpisodeIds: fc.oneof(fc.array(field), field),
      progress: fc.oneof(fc.dictionary(fc.string(), field), field),
      preferredQuality: field,
    },
    { requiredKeys: [] },
  );

  it('never throws, and what it accepts is accepted again unchanged', () => {
    fc.assert(
      fc.property(fc.oneof(libraryLike, fc.jsonValue()), (value) => {
        const library = validateLibrary(value);
        if (library === null) return;
        const text = JSON.stringify(library);
        expect(JSON.stringify(validateLibrary(JSON.parse(text)))).toBe(text);
      }),
    );
  });
});
