import {
  favoriteRow,
  historyRow,
  libraryWith,
  mangaFavoriteRow,
  progressEntry,
  readingRow,
} from './fixtures.ts';
import * as library from './mutations.ts';
import {
  commitLibrary,
  currentLibrary,
  libraryWritten,
  loadLibrary,
  subscribeLibrary,
} from './store.ts';
import { restartLibrary, watchWrites } from './testStorage.ts';
import type { LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

const NOW = 1_800_000_000_000;

const h = (id: string, at: number, episodeId = `${id}-episode-1`) =>
  historyRow(id, at, { episodeId });
const watched = (id: string, title: string, episodeId: string) => ({
  animeId: id,
  animeTitle: title,
  posterUrl: null,
  episodeId,
  episodeTitle: `Episode ${episodeId}`,
  watchedAt: NOW,
});
const read = (id: string, chapterId: string, page: number) => ({
  mangaId: id,
  title: `Manga ${id}`,
  posterUrl: null,
  chapterId,
  chapterTitle: `Bab ${chapterId}`,
  readAt: NOW,
  page,
});

const base = libraryWith({
  history: [h('a', 30), h('b', 20), h('a', 10, 'a-episode-0')],
  favorites: [
    favoriteRow('f', 5, { seenEpisodeCount: 3 }),
    favoriteRow('g', 4),
    favoriteRow('f', 3, { seenEpisodeCount: 1 }),
  ],
  watchedEpisodeIds: ['a-episode-1', 'b-episode-1'],
  progress: { 'a-episode-1': progressEntry(60, 1440, 7) },
  preferredQuality: 480,
  reading: [
    readingRow('m', 9, { chapterId: 'm-1', page: 6 }),
    readingRow('n', 8, { chapterId: 'n-4', page: 2 }),
  ],
  readChapterIds: ['m-1', 'n-4'],
  mangaFavorites: [mangaFavoriteRow('m', 2), mangaFavoriteRow('p', 1, { seenChapterCount: null })],
  readerLayouts: {
    m: { mode: 'paged', direction: 'rtl', shift: false, fit: 'height', updatedAt: 5 },
  },
});
const spread = { mode: 'spread', direction: 'ltr', shift: true, fit: 'width' } as const;

type Fields = Partial<LibraryState>;

// [operation, run, fields that change (null: no commit)]
const cases: [string, () => void, Fields | null][] = [
  [
    'recordWatch of an anime in the history puts one row first and marks the episode',
    () => library.recordWatch('a', 'A', null, 'a-episode-2', 'Episode a-episode-2'),
    {
      history: [watched('a', 'A', 'a-episode-2'), h('b', 20)],
      watchedEpisodeIds: ['a-episode-1', 'b-episode-1', 'a-episode-2'],
    },
  ],
  [
    'recordWatch of a watched episode of a new anime keeps the marks',
    () => library.recordWatch('c', 'C', null, 'b-episode-1', 'Episode b-episode-1'),
    { history: [watched('c', 'C', 'b-episode-1'), ...base.history] },
  ],
  [
    'removeHistory removes every row of the anime, keeping marks and progress',
    () => library.removeHistory('a'),
    { history: [h('b', 20)] },
  ],
  ['removeHistory of an unknown anime still commits', () => library.removeHistory('zz'), {}],
  [
    'clearHistory empties history, marks and progress only',
    () => library.clearHistory(),
    { history: [], watchedEpisodeIds: [], progress: {} },
  ],
  [
    'markEpisodesWatched adds new ids after the present ones, once each',
    () => library.markEpisodesWatched(['c', 'a-episode-1', 'd', 'c'], true),
    { watchedEpisodeIds: ['a-episode-1', 'b-episode-1', 'c', 'd'] },
  ],
  [
    'markEpisodesWatched with the flag clear removes every given id',
    () => library.markEpisodesWatched(['b-episode-1', 'a-episode-1', 'x'], false),
    { watchedEpisodeIds: [] },
  ],
  [
    'markEpisodesWatched that changes nothing still commits',
    () => library.markEpisodesWatched(['x'], false),
    {},
  ],
  [
    'saveProgress replaces the entry and stores the position unclamped',
    () => library.saveProgress('a-episode-1', 1500, 1440),
    { progress: { 'a-episode-1': progressEntry(1500, 1440, NOW) } },
  ],
  [
    'saveProgress adds an entry for a new episode',
    () => library.saveProgress('b-episode-1', 0, 30.5),
    {
      progress: {
        'a-episode-1': progressEntry(60, 1440, 7),
        'b-episode-1': progressEntry(0, 30.5, NOW),
      },
    },
  ],
  ['saveProgress with a NaN position', () => library.saveProgress('e', NaN, 100), null],
  ['saveProgress with an infinite duration', () => library.saveProgress('e', 1, Infinity), null],
  ['saveProgress with a duration of 0', () => library.saveProgress('e', 1, 0), null],
  ['saveProgress with a negative duration', () => library.saveProgress('e', 1, -3), null],
  [
    'toggleFavorite of a favorite removes all its rows',
    () => library.toggleFavorite('f', 'F', null, 1, 1),
    { favorites: [favoriteRow('g', 4)] },
  ],
  [
    'toggleFavorite of a new anime puts the given row first',
    () => library.toggleFavorite('k', 'K', 'https://img.test/k.jpg', 24, null),
    {
      favorites: [
        {
          animeId: 'k',
          title: 'K',
          posterUrl: 'https://img.test/k.jpg',
          addedAt: NOW,
          seenEpisodeCount: 24,
          notifiedEpisodeCount: null,
        },
        ...base.favorites,
      ],
    },
  ],
  [
    'setSeenEpisodeCount sets the count on every row of the anime',
    () => library.setSeenEpisodeCount('f', 8),
    {
      favorites: [
        favoriteRow('f', 5, { seenEpisodeCount: 8 }),
        favoriteRow('g', 4),
        favoriteRow('f', 3, { seenEpisodeCount: 8 }),
      ],
    },
  ],
  [
    'setSeenEpisodeCount when the first row already holds the count',
    () => library.setSeenEpisodeCount('f', 3),
    null,
  ],
  ['setSeenEpisodeCount of no favorite', () => library.setSeenEpisodeCount('zz', 3), null],
  [
    'setNotifiedEpisodeCounts sets the mapped counts',
    () => library.setNotifiedEpisodeCounts({ g: 14, zz: 2 }),
    {
      favorites: [
        base.favorites[0],
        favoriteRow('g', 4, { notifiedEpisodeCount: 14 }),
        base.favorites[2],
      ],
    },
  ],
  [
    'setNotifiedEpisodeCounts with an empty map commits',
    () => library.setNotifiedEpisodeCounts({}),
    {},
  ],
  [
    'setPreferredQuality stores the value',
    () => library.setPreferredQuality(1080),
    { preferredQuality: 1080 },
  ],
  [
    'setPreferredQuality stores none',
    () => library.setPreferredQuality(null),
    { preferredQuality: null },
  ],
  ['setPreferredQuality with the same value commits', () => library.setPreferredQuality(480), {}],
  [
    'setReaderLayout keeps a new manga layout after the ones held, stamped now',
    () => library.setReaderLayout('n', spread),
    { readerLayouts: { ...base.readerLayouts, n: { ...spread, updatedAt: NOW } } },
  ],
  [
    'setReaderLayout replaces the manga layout in its place',
    () => library.setReaderLayout('m', spread),
    { readerLayouts: { m: { ...spread, updatedAt: NOW } } },
  ],
  [
    'setReaderLayout with the layout held changes nothing',
    () =>
      library.setReaderLayout('m', {
        mode: 'paged',
        direction: 'rtl',
        shift: false,
        fit: 'height',
      }),
    null,
  ],
  [
    'recordReading of the chapter in the manga row keeps its page',
    () => library.recordReading('n', 'Manga n', null, 'n-4', 'Bab n-4'),
    { reading: [read('n', 'n-4', 2), base.reading[0]] },
  ],
  [
    'recordReading of another chapter of the manga starts at page 0',
    () => library.recordReading('m', 'Manga m', null, 'm-2', 'Bab m-2'),
    { reading: [read('m', 'm-2', 0), base.reading[1]], readChapterIds: ['m-1', 'n-4', 'm-2'] },
  ],
  [
    'recordReading of a new manga at a chapter another manga holds starts at page 0',
    () => library.recordReading('q', 'Manga q', null, 'n-4', 'Bab n-4'),
    { reading: [read('q', 'n-4', 0), ...base.reading] },
  ],
  [
    'setReadingPage changes only the page of that row',
    () => library.setReadingPage('n-4', 11),
    { reading: [base.reading[0], { ...base.reading[1], page: 11 }] },
  ],
  ['setReadingPage to the page it holds', () => library.setReadingPage('n-4', 2), null],
  ['setReadingPage of a chapter no row holds', () => library.setReadingPage('m-2', 3), null],
  [
    'markChaptersRead adds and removes like the episode marks',
    () => library.markChaptersRead(['m-9', 'm-1'], true),
    { readChapterIds: ['m-1', 'n-4', 'm-9'] },
  ],
  [
    'markChaptersRead with the flag clear removes the ids',
    () => library.markChaptersRead(['m-1'], false),
    { readChapterIds: ['n-4'] },
  ],
  [
    'removeReading removes the manga row, keeping read marks',
    () => library.removeReading('m'),
    { reading: [base.reading[1]] },
  ],
  [
    'clearReading empties reading rows and read marks only',
    () => library.clearReading(),
    { reading: [], readChapterIds: [] },
  ],
  [
    'toggleMangaFavorite removes a manga favorite',
    () => library.toggleMangaFavorite('m', 'M', null, null, null),
    { mangaFavorites: [base.mangaFavorites[1]] },
  ],
  [
    'toggleMangaFavorite adds a new one first',
    () => library.toggleMangaFavorite('r', 'R', null, 12, 10),
    {
      mangaFavorites: [
        {
          mangaId: 'r',
          title: 'R',
          posterUrl: null,
          addedAt: NOW,
          seenChapterCount: 12,
          notifiedChapterCount: 10,
        },
        ...base.mangaFavorites,
      ],
    },
  ],
  [
    'setSeenChapterCount sets a count that was none',
    () => library.setSeenChapterCount('p', 0),
    {
      mangaFavorites: [base.mangaFavorites[0], { ...base.mangaFavorites[1], seenChapterCount: 0 }],
    },
  ],
  ['setSeenChapterCount to the count held', () => library.setSeenChapterCount('m', 40), null],
  [
    'setNotifiedChapterCounts sets the mapped counts',
    () => library.setNotifiedChapterCounts({ p: 3 }),
    {
      mangaFavorites: [
        base.mangaFavorites[0],
        { ...base.mangaFavorites[1], notifiedChapterCount: 3 },
      ],
    },
  ],
];

/** Every row of `after` that equals a row of `before` must be that very row. */
function expectRowsShared(before: LibraryState, after: LibraryState) {
  for (const list of ['history', 'favorites', 'reading', 'mangaFavorites'] as const) {
    for (const row of after[list] as readonly object[]) {
      const same = (before[list] as readonly object[]).filter(
        (old) => JSON.stringify(old) === JSON.stringify(row),
      );
      if (same.length > 0) expect(same).toContain(row);
    }
  }
}

describe('library mutations', () => {
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    await loadLibrary();
    commitLibrary(base);
    await libraryWritten();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each(cases)('%s', async (_name, run, changes) => {
    const before = currentLibrary();
    const beforeText = JSON.stringify(before);
    const listener = vi.fn();
    const unsubscribe = subscribeLibrary(listener);
    const writes = watchWrites();
    run();
    unsubscribe();

    expect(JSON.stringify(before)).toBe(beforeText);
    const after = currentLibrary();
    if (changes === null) {
      expect(after).toBe(before);
      expect(listener).not.toHaveBeenCalled();
      await libraryWritten();
      expect(writes.added).toEqual([]);
      return;
    }
    expect(after).not.toBe(before);
    expect(after).toEqual({ ...before, ...changes });
    expect(Object.keys(after)).toEqual(Object.keys(before));
    expect(listener).toHaveBeenCalledTimes(1);
    expectRowsShared(before, after);
    // What a start reads back is validated, as a position past the duration shows.
    const text = JSON.stringify(validateLibrary(JSON.parse(JSON.stringify(after))));
    await restartLibrary();
    expect(JSON.stringify(currentLibrary())).toBe(text);
  });

  it('toggleFavorite twice leaves no favorite; adding again takes the new time and counts', () => {
    commitLibrary(libraryWith({}));
    library.toggleFavorite('k', 'K', null, 5, 5);
    library.toggleFavorite('k', 'K', null, 5, 5);
    expect(currentLibrary().favorites).toEqual([]);
    vi.setSystemTime(NOW + 1000);
    library.toggleFavorite('k', 'K', null, 7, null);
    expect(currentLibrary().favorites).toEqual([
      {
        animeId: 'k',
        title: 'K',
        posterUrl: null,
        addedAt: NOW + 1000,
        seenEpisodeCount: 7,
        notifiedEpisodeCount: null,
      },
    ]);
  });

  it('treats ids named like Object.prototype members as plain ids', async () => {
    commitLibrary(libraryWith({ favorites: [favoriteRow('constructor', 1)] }));
    library.setNotifiedEpisodeCounts({});
    expect(currentLibrary().favorites[0].notifiedEpisodeCount).toBeNull();
    library.saveProgress('__proto__', 5, 10);
    expect(Object.keys(currentLibrary().progress)).toEqual(['__proto__']);
    expect(({} as Record<string, unknown>).position).toBeUndefined();
    await restartLibrary();
    expect(currentLibrary().progress['__proto__']).toEqual(progressEntry(5, 10, NOW));
  });
});
