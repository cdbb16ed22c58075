import fc from 'fast-check';
import {
  favoriteRow,
  historyRow,
  libraryWith,
  mangaFavoriteRow,
  progressEntry,
  readingRow,
} from './fixtures.ts';
import { mergeLibraries } from './merge.ts';
import type { LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

describe('mergeLibraries', () => {
  it('orders rows newest first, keeps current rows ahead on ties, and one row per id', () => {
    const current = libraryWith({
      history: [historyRow('a', 10), historyRow('b', 30), historyRow('c', 20)],
    });
    const incoming = libraryWith({
      history: [
        historyRow('d', 20, { animeTitle: 'incoming d' }),
        historyRow('a', 40, { episodeId: 'a-episode-9' }),
        historyRow('c', 20, { animeTitle: 'incoming c' }),
      ],
    });
    const merged = mergeLibraries(current, incoming).history;
    expect(merged.map((row) => [row.animeId, row.watchedAt])).toEqual([
      ['a', 40],
      ['b', 30],
      ['c', 20],
      ['d', 20],
    ]);
    expect(merged[0]).toBe(incoming.history[1]);
    expect(merged[2]).toBe(current.history[2]);
  });

  it('replaces a favorite whole, counts included, when the incoming one was added later', () => {
    const local = favoriteRow('x', 100, { seenEpisodeCount: 3, notifiedEpisodeCount: 3 });
    const later = favoriteRow('x', 200, { seenEpisodeCount: 9, notifiedEpisodeCount: null });
    const merged = mergeLibraries(
      libraryWith({ favorites: [local] }),
      libraryWith({ favorites: [later] }),
    );
    expect(merged.favorites).toEqual([later]);
  });

  it.each([
    ['an equal', 100],
    ['an older', 50],
  ])('keeps the current favorite against one with %s addedAt', (_name, addedAt) => {
    const local = favoriteRow('x', 100, { seenEpisodeCount: 3 });
    const other = favoriteRow('x', addedAt, { seenEpisodeCount: 9 });
    const merged = mergeLibraries(
      libraryWith({ favorites: [local] }),
      libraryWith({ favorites: [other] }),
    );
    expect(merged.favorites).toEqual([local]);
  });

  it('merges reading rows by readAt and manga favorites by addedAt', () => {
    const current = libraryWith({
      reading: [readingRow('m', 10, { page: 3 })],
      mangaFavorites: [mangaFavoriteRow('m', 10), mangaFavoriteRow('n', 5)],
    });
    const incoming = libraryWith({
      reading: [readingRow('m', 11, { chapterId: 'm-chapter-2' }), readingRow('o', 1)],
      mangaFavorites: [mangaFavoriteRow('n', 6, { seenChapterCount: 1 })],
    });
    const merged = mergeLibraries(current, incoming);
    expect(merged.reading).toEqual(incoming.reading);
    expect(merged.mangaFavorites).toEqual([current.mangaFavorites[0], incoming.mangaFavorites[0]]);
  });

  it('keeps the later progress save per episode, the current one on a tie', () => {
    const current = libraryWith({
      progress: {
        tie: progressEntry(1, 10, 50),
        older: progressEntry(2, 10, 10),
        newer: progressEntry(3, 10, 90),
        local: progressEntry(4, 10, 1),
      },
    });
    const incoming = libraryWith({
      progress: {
        tie: progressEntry(9, 10, 50),
        older: progressEntry(9, 10, 20),
        newer: progressEntry(9, 10, 80),
        remote: progressEntry(9, 10, 1),
      },
    });
    expect({ ...mergeLibraries(current, incoming).progress }).toEqual({
      tie: progressEntry(1, 10, 50),
      older: progressEntry(9, 10, 20),
      newer: progressEntry(3, 10, 90),
      local: progressEntry(4, 10, 1),
      remote: progressEntry(9, 10, 1),
    });
  });

  it('keeps the later reader layout per manga, the current one on a tie', () => {
    const layout = (mode: 'strip' | 'paged' | 'spread', updatedAt: number) => ({
      mode,
      direction: 'rtl' as const,
      shift: false,
      fit: 'height' as const,
      updatedAt,
    });
    const current = libraryWith({
      readerLayouts: {
        tie: layout('paged', 50),
        newer: layout('paged', 90),
        local: layout('paged', 1),
      },
    });
    const incoming = libraryWith({
      readerLayouts: {
        tie: layout('spread', 50),
        newer: layout('strip', 80),
        remote: layout('spread', 1),
      },
    });
    expect({ ...mergeLibraries(current, incoming).readerLayouts }).toEqual({
      tie: layout('paged', 50),
      newer: layout('paged', 90),
      local: layout('paged', 1),
      remote: layout('spread', 1),
    });
    expect(mergeLibraries(current, libraryWith({})).readerLayouts).toBe(current.readerLayouts);
  });

  it('unites id lists: current ids first, then new incoming ids in their order', () => {
    const current = libraryWith({ watchedEpisodeIds: ['a', 'b'], readChapterIds: ['x'] });
    const incoming = libraryWith({ watchedEpisodeIds: ['c', 'b', 'd'], readChapterIds: ['x'] });
    const merged = mergeLibraries(current, incoming);
    expect(merged.watchedEpisodeIds).toEqual(['a', 'b', 'c', 'd']);
    expect(merged.readChapterIds).toBe(current.readChapterIds);
  });

  it.each<[number | null, number | null, number | null]>([
    [null, 480, 480],
    [720, 480, 720],
    [720, null, 720],
    [null, null, null],
  ])('preferred quality: current %j with incoming %j gives %j', (current, incoming, merged) => {
    const result = mergeLibraries(
      libraryWith({ preferredQuality: current }),
      libraryWith({ preferredQuality: incoming }),
    );
    expect(result.preferredQuality).toBe(merged);
  });

  it('removes duplicate rows that arrived from storage', () => {
    const current = libraryWith({ favorites: [favoriteRow('x', 1), favoriteRow('x', 2)] });
    expect(mergeLibraries(current, libraryWith({})).favorites).toEqual([favoriteRow('x', 2)]);
  });

  it('shares the current lists and map when the incoming library adds nothing', () => {
    const current = libraryWith({
      history: [historyRow('a', 2), historyRow('b', 1)],
      watchedEpisodeIds: ['e'],
      progress: { e: progressEntry(1, 2, 3) },
    });
    const merged = mergeLibraries(current, libraryWith({ history: [historyRow('b', 1)] }));
    expect(merged.history).toBe(current.history);
    expect(merged.watchedEpisodeIds).toBe(current.watchedEpisodeIds);
    expect(merged.progress).toBe(current.progress);
  });

  it('writes preferredQuality ahead of progress', () => {
    const keys = Object.keys(mergeLibraries(libraryWith({}), libraryWith({})));
    expect(keys.indexOf('preferredQuality')).toBeLessThan(keys.indexOf('progress'));
  });
});

describe('mergeLibraries on random libraries', () => {
  // Few ids and stamps, so that the same id and equal stamps occur often.
  const id = fc.constantFrom('a', 'b', 'c', 'd', 'e', '__proto__', 'constructor');
  const stamp = fc.integer({ min: 0, max: 5 });
  const count = fc.option(fc.nat(30));
  const poster = fc.option(fc.constant('https://img.test/p.jpg'));
  const history = fc.record({
    animeId: id,
    animeTitle: fc.string({ minLength: 1 }),
    posterUrl: poster,
    episodeId: id,
    episodeTitle: fc.string({ minLength: 1 }),
    watchedAt: stamp,
  });
  const favorite = fc.record({
    animeId: id,
    title: fc.string({ minLength: 1 }),
    posterUrl: poster,
    addedAt: stamp,
    seenEpisodeCount: count,
    notifiedEpisodeCount: count,
  });
  const reading = fc.record({
    mangaId: id,
    title: fc.string({ minLength: 1 }),
    posterUrl: poster,
    chapterId: id,
    chapterTitle: fc.string({ minLength: 1 }),
    readAt: stamp,
    page: fc.nat(50),
  });
  const mangaFavorite = fc.record({
    mangaId: id,
    title: fc.string({ minLength: 1 }),
    posterUrl: poster,
    addedAt: stamp,
    seenChapterCount: count,
    notifiedChapterCount: count,
  });
  const progress = fc.record({
    position: fc.nat(100),
    duration: fc.integer({ min: 100, max: 200 }),
    updatedAt: stamp,
  });
  // Built through validation, so duplicate rows are allowed as they are after a load.
  const library = fc
    .record({
      version: fc.constant(1),
      history: fc.array(history, { maxLength: 8 }),
      favorites: fc.array(favorite, { maxLength: 8 }),
      watchedEpisodeIds: fc.array(id, { maxLength: 8 }),
      progress: fc.dictionary(id, progress, { maxKeys: 5 }),
      preferredQuality: fc.option(fc.constantFrom(360, 480, 720, 1080)),
      reading: fc.array(reading, { maxLength: 8 }),
      readChapterIds: fc.array(id, { maxLength: 8 }),
      mangaFavorites: fc.array(mangaFavorite, { maxLength: 8 }),
    })
    .map((value) => validateLibrary(JSON.parse(JSON.stringify(value))) as LibraryState);

  const rowLists = [
    ['history', 'animeId', 'watchedAt'],
    ['favorites', 'animeId', 'addedAt'],
    ['reading', 'mangaId', 'readAt'],
    ['mangaFavorites', 'mangaId', 'addedAt'],
  ] as const;
  type Row = Record<string, unknown>;
  const rowsOf = (library: LibraryState, list: (typeof rowLists)[number][0]) =>
    library[list] as readonly object[] as readonly Row[];

  it('merging B into A twice equals merging it once', () => {
    fc.assert(
      fc.property(library, library, (a, b) => {
        const once = mergeLibraries(a, b);
        expect(mergeLibraries(once, b)).toEqual(once);
      }),
    );
  });

  it('loses nothing of A or B but duplicates, and each id keeps its newest row', () => {
    fc.assert(
      fc.property(library, library, (a, b) => {
        const merged = mergeLibraries(a, b);
        for (const [list, key, time] of rowLists) {
          const given = [...rowsOf(a, list), ...rowsOf(b, list)];
          const kept = rowsOf(merged, list);
          const ids = kept.map((row) => row[key]);
          expect(new Set(ids).size).toBe(ids.length);
          expect(new Set(ids)).toEqual(new Set(given.map((row) => row[key])));
          for (const row of kept) {
            expect(given).toContain(row);
            const newest = Math.max(
              ...given
                .filter((other) => other[key] === row[key])
                .map((other) => other[time] as number),
            );
            expect(row[time]).toBe(newest);
          }
          const times = kept.map((row) => row[time] as number);
          expect(times).toEqual([...times].sort((x, y) => y - x));
        }
        for (const list of ['watchedEpisodeIds', 'readChapterIds'] as const) {
          expect(merged[list].slice(0, a[list].length)).toEqual(a[list]);
          expect(new Set(merged[list])).toEqual(new Set([...a[list], ...b[list]]));
          expect(new Set(merged[list]).size).toBe(merged[list].length);
        }
        expect(Object.keys(merged.progress).sort()).toEqual(
          [...new Set([...Object.keys(a.progress), ...Object.keys(b.progress)])].sort(),
        );
        expect(merged.preferredQuality).toBe(a.preferredQuality ?? b.preferredQuality);
      }),
    );
  });
});
