import { STORE_NAMES, openLibraryDatabase, writeStores } from './database.ts';
import { mergeLibraries } from './merge.ts';
import {
  favoriteRow,
  HEAVY_LIBRARY,
  heavyLibrary,
  historyRow,
  libraryWith,
  progressEntry,
  readingRow,
} from './fixtures.ts';
import {
  markEpisodesWatched,
  recordReading,
  recordWatch,
  saveProgress,
  setPreferredQuality,
  setReadingPage,
  toggleFavorite,
} from './mutations.ts';
import {
  LIBRARY_SAVE_FAILED_MESSAGE,
  LIBRARY_STORAGE_KEY,
  REJECTED_LIBRARY_STORAGE_KEY,
  commitLibrary,
  currentLibrary,
  discardRejectedLibrary,
  exportLibraryText,
  hasRejectedLibrary,
  librarySaveError,
  libraryWritten,
  loadLibrary,
  mergeIntoLibrary,
  rejectedLibraryText,
  subscribeLibrary,
  subscribeLibrarySaveError,
} from './store.ts';
import { failWrites, restartLibrary, watchWrites } from './testStorage.ts';
import { DEFAULT_LIBRARY, type LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

const local = () => localStorage.getItem(LIBRARY_STORAGE_KEY);
const rejected = () => localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY);
const asText = (library: LibraryState) => JSON.stringify(library);

/** A library as the previous version left it under the local key. */
const earlier = libraryWith({
  history: [historyRow('b', 20), historyRow('a', 30), historyRow('b', 10)],
  favorites: [favoriteRow('f', 5)],
  watchedEpisodeIds: ['b-episode-1', 'a-episode-1'],
  progress: { 'b-episode-1': progressEntry(60, 1440, 7), '12': progressEntry(1, 2, 3) },
  preferredQuality: 480,
  reading: [readingRow('m', 9, { page: 6 })],
  readChapterIds: ['m-chapter-1'],
});

beforeEach(async () => {
  localStorage.clear();
  await loadLibrary();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('loadLibrary', () => {
  it('gives the default library when nothing is stored, and writes nothing', async () => {
    commitLibrary(earlier);
    await libraryWritten();
    const writes = watchWrites();
    globalThis.indexedDB = new IDBFactory();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    await loadLibrary();
    expect(currentLibrary()).toEqual(DEFAULT_LIBRARY);
    expect(setItem).not.toHaveBeenCalled();
    expect(writes.added).toEqual([]);
  });

  it('gives back the library as it was, its backup text byte for byte', async () => {
    commitLibrary(earlier);
    const text = exportLibraryText();
    recordWatch('c', 'C', null, 'c-1', 'Episode 1');
    saveProgress('c-1', 30, 1440);
    saveProgress('b-episode-1', 90, 1440);
    markEpisodesWatched(['a-episode-1'], false);
    markEpisodesWatched(['a-episode-1'], true);
    const after = exportLibraryText();
    await restartLibrary();
    expect(exportLibraryText()).toBe(after);
    expect(Object.keys(currentLibrary().progress)).toEqual(['12', 'b-episode-1', 'c-1']);
    expect(currentLibrary().watchedEpisodeIds).toEqual(['b-episode-1', 'c-1', 'a-episode-1']);
    expect(after).not.toBe(text);
  });

  it('drops stored rows that fail validation and then writes their part whole', async () => {
    const database = await openLibraryDatabase();
    const row = historyRow('ok', 2);
    await writeStores(database, [
      {
        store: 'history',
        rewrite: false,
        records: [
          {
            remove: [],
            put: [
              [0, row],
              [1, { animeId: 'no-time' }],
            ],
          },
        ],
      },
      {
        store: 'settings',
        rewrite: false,
        records: [{ remove: [], put: [['preferredQuality', 0]] }],
      },
    ]);
    database.close();
    await loadLibrary();
    expect(currentLibrary()).toEqual(libraryWith({ history: [row] }));

    const writes = watchWrites();
    saveProgress('e', 1, 2);
    await restartLibrary();
    expect(writes.cleared).toEqual(['history']);
    expect(currentLibrary()).toEqual(
      libraryWith({
        history: [row],
        progress: { e: progressEntry(1, 2, currentLibrary().progress.e.updatedAt) },
      }),
    );
  });

  it('waits for the writes of the library loaded before', async () => {
    for (let i = 0; i < 20; i++) recordWatch(`a${i}`, 'A', null, `a${i}-1`, 'Episode 1');
    await loadLibrary();
    expect(currentLibrary().history).toHaveLength(20);
  });
});

describe('the library under the local key of earlier versions', () => {
  const keep = () => localStorage.setItem(LIBRARY_STORAGE_KEY, asText(earlier));

  it('is validated, written, read back and only then removed; the backup text stays', async () => {
    const text = '{"version":1,"watchedEpisodeIds":["e","e",""],"preferredQuality":1080}';
    localStorage.setItem(LIBRARY_STORAGE_KEY, text);
    await loadLibrary();
    expect(local()).toBeNull();
    expect(currentLibrary()).toEqual(
      libraryWith({ watchedEpisodeIds: ['e'], preferredQuality: 1080 }),
    );

    keep();
    globalThis.indexedDB = new IDBFactory();
    const before = JSON.stringify(validateLibrary(JSON.parse(local()!)), null, 2);
    await loadLibrary();
    expect(exportLibraryText()).toBe(before);
    expect(librarySaveError()).toBeNull();
    localStorage.clear();
    await loadLibrary();
    expect(exportLibraryText()).toBe(before);
  });

  it('is taken whole at the size that filled local storage', async () => {
    const library = heavyLibrary({ ...HEAVY_LIBRARY, history: 9_300, progress: 9_300 });
    const text = asText(library);
    expect(text.length).toBeGreaterThan(5_240_000);
    // The test environment's local storage takes less than the web view's.
    const getItem = vi
      .spyOn(Storage.prototype, 'getItem')
      .mockImplementation((key) => (key === LIBRARY_STORAGE_KEY ? text : null));
    const removeItem = vi.spyOn(Storage.prototype, 'removeItem');
    await loadLibrary();
    expect(removeItem).toHaveBeenCalledWith(LIBRARY_STORAGE_KEY);
    getItem.mockRestore();
    await loadLibrary();
    expect(asText(currentLibrary())).toBe(text);
  }, 60_000);

  it('is only removed when a start ended between the write and the removal', async () => {
    keep();
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementationOnce(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    await loadLibrary();
    expect(local()).toBe(asText(earlier));

    const writes = watchWrites();
    await loadLibrary();
    expect(writes.added).toEqual([]);
    expect(local()).toBeNull();
    expect(currentLibrary()).toEqual(earlier);
  });

  it('is found again on the next start after any failure, with what was done meanwhile', async () => {
    keep();
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementationOnce(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    await loadLibrary();
    setPreferredQuality(720);
    expect(JSON.parse(local()!).preferredQuality).toBe(720);

    await loadLibrary();
    expect(local()).toBeNull();
    expect(currentLibrary()).toEqual(
      mergeLibraries({ ...earlier, preferredQuality: 720 }, earlier),
    );
    expect(currentLibrary().preferredQuality).toBe(720);
  });

  it.each<[string, () => void]>([
    [
      'the database cannot be opened',
      () => {
        vi.spyOn(indexedDB, 'open').mockImplementation(() => {
          throw new DOMException('refused', 'SecurityError');
        });
      },
    ],
    ['the write is refused', () => failWrites()],
    [
      'what is read back differs',
      () => {
        const { add } = IDBObjectStore.prototype;
        vi.spyOn(IDBObjectStore.prototype, 'add').mockImplementation(function (
          this: IDBObjectStore,
          value,
        ) {
          const record = value as { remove: unknown[]; put: unknown[] };
          return add.call(this, { ...record, put: record.put.slice(1) });
        });
      },
    ],
    [
      'the local key cannot be removed',
      () => {
        vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
          throw new DOMException('denied', 'SecurityError');
        });
      },
    ],
  ])('stays and is used, with the save-error text, when %s', async (_name, arrange) => {
    keep();
    arrange();
    await loadLibrary();
    expect(currentLibrary()).toEqual(earlier);
    expect(librarySaveError()).toBe(LIBRARY_SAVE_FAILED_MESSAGE);
    expect(local()).toBe(asText(earlier));
    recordWatch('c', 'C', null, 'c-1', 'Episode 1');
    expect(JSON.parse(local()!).history[0].animeId).toBe('c');
    expect(librarySaveError()).toBe(LIBRARY_SAVE_FAILED_MESSAGE);
  });

  it('joins the stored library when a downgraded version wrote it after the move', async () => {
    commitLibrary(earlier);
    await libraryWritten();
    const downgraded = libraryWith({ history: [historyRow('z', 40)], preferredQuality: 360 });
    localStorage.setItem(LIBRARY_STORAGE_KEY, asText(downgraded));
    await loadLibrary();
    expect(local()).toBeNull();
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['z', 'a', 'b']);
    expect(currentLibrary().preferredQuality).toBe(360);
    expect(currentLibrary().reading).toEqual(earlier.reading);
  });
});

describe('an unreadable library under the local key', () => {
  const unreadable = '{"version":2,"history":[{"animeId":"a"}]}';

  it('is copied aside once and left where it was, the stored library in use', async () => {
    commitLibrary(earlier);
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    await restartLibrary();
    expect(currentLibrary()).toEqual(earlier);
    expect(rejected()).toBe(unreadable);
    expect(hasRejectedLibrary()).toBe(true);

    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    recordWatch('c', 'C', null, 'c-1', 'Episode 1');
    await restartLibrary();
    expect(setItem).not.toHaveBeenCalled();
    expect(local()).toBe(unreadable);
    expect(rejectedLibraryText()).toBe(unreadable);
  });

  it('is dropped with its copy once discarded, and not kept again', async () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    await loadLibrary();
    const listener = vi.fn();
    const unsubscribe = subscribeLibrary(listener);
    discardRejectedLibrary();
    unsubscribe();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(hasRejectedLibrary()).toBe(false);
    expect([local(), rejected()]).toEqual([null, null]);
    await loadLibrary();
    expect(hasRejectedLibrary()).toBe(false);
  });

  it('is replaced by the library in use while that is kept under the local key', async () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    globalThis.indexedDB = new IDBFactory();
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new DOMException('refused', 'SecurityError');
    });
    await loadLibrary();
    setPreferredQuality(720);
    expect(local()).toBe(asText({ ...DEFAULT_LIBRARY, preferredQuality: 720 }));
    expect(rejected()).toBe(unreadable);
    discardRejectedLibrary();
    expect(rejected()).toBeNull();
  });
});

describe('commitLibrary', () => {
  it('makes the value current, then calls every listener in subscription order', () => {
    const calls: string[] = [];
    const first = () => calls.push(`first saw ${currentLibrary().preferredQuality}`);
    const second = () => calls.push('second');
    const unsubscribeFirst = subscribeLibrary(first);
    const unsubscribeSecond = subscribeLibrary(second);
    subscribeLibrary(first);
    const next = libraryWith({ preferredQuality: 360, favorites: [favoriteRow('a', 1)] });
    commitLibrary(next);
    expect(calls).toEqual(['first saw 360', 'second']);
    expect(currentLibrary()).toBe(next);

    unsubscribeFirst();
    unsubscribeFirst();
    commitLibrary(DEFAULT_LIBRARY);
    expect(calls).toHaveLength(3);
    unsubscribeSecond();
  });
});

describe('what a mutation writes at a library of 10,000 rows', () => {
  beforeEach(async () => {
    commitLibrary(heavyLibrary());
    await restartLibrary();
  }, 30_000);

  const row = (i: number) => heavyLibrary().history[i];
  it.each<[string, () => void, Record<string, [number, number]>]>([
    ['saveProgress', () => saveProgress(row(9_000).episodeId, 12, 1440), { progress: [0, 1] }],
    ['saveProgress of a new episode', () => saveProgress('baru', 12, 1440), { progress: [0, 1] }],
    [
      'recordWatch of an anime in the history',
      () => recordWatch(row(5_000).animeId, 'A', null, 'a-new-episode', 'Episode 2'),
      { history: [1, 1], watchedEpisodeIds: [0, 1] },
    ],
    [
      'recordWatch of a new anime',
      () => recordWatch('baru', 'B', null, 'b-1', 'Episode 1'),
      { history: [0, 1], watchedEpisodeIds: [0, 1] },
    ],
    [
      'setReadingPage',
      () => setReadingPage(heavyLibrary().reading[400].chapterId, 77),
      { reading: [1, 1] },
    ],
    [
      'recordReading',
      () => recordReading('baru', 'B', null, 'b-c1', 'Chapter 1'),
      { reading: [0, 1], readChapterIds: [0, 1] },
    ],
    ['toggleFavorite', () => toggleFavorite('baru', 'B', null, 1, null), { favorites: [0, 1] }],
    [
      'unmarking three episodes',
      () => markEpisodesWatched(currentLibrary().watchedEpisodeIds.slice(100, 103), false),
      { watchedEpisodeIds: [3, 0] },
    ],
    ['setPreferredQuality', () => setPreferredQuality(360), { settings: [0, 1] }],
  ])('%s writes only what it changed', async (_name, mutate, expected) => {
    const writes = watchWrites();
    const before = currentLibrary();
    mutate();
    const after = currentLibrary();
    expect(after).not.toBe(before);
    await libraryWritten();
    expect(writes.cleared).toEqual([]);
    expect(
      Object.fromEntries(writes.added.map(({ store, remove, put }) => [store, [remove, put]])),
    ).toEqual(expected);
    expect(writes.added).toHaveLength(Object.keys(expected).length);
    await loadLibrary();
    expect(exportLibraryText()).toBe(JSON.stringify(after, null, 2));
  });
});

describe('writes in a row', () => {
  it('become one write per task, the last save of a position winning', async () => {
    const writes = watchWrites();
    for (let second = 0; second < 50; second++) saveProgress('e', second, 1440);
    recordWatch('a', 'A', null, 'e', 'Episode 1');
    markEpisodesWatched(['e'], false);
    markEpisodesWatched(['x', 'e'], true);
    await libraryWritten();
    expect(writes.added).toEqual([
      { store: 'progress', remove: 0, put: 1 },
      { store: 'history', remove: 0, put: 1 },
      { store: 'watchedEpisodeIds', remove: 1, put: 2 },
    ]);
    await restartLibrary();
    expect(currentLibrary().progress.e.position).toBe(49);
    expect(currentLibrary().watchedEpisodeIds).toEqual(['x', 'e']);
  });

  it('land in order while earlier ones are under way', async () => {
    for (let round = 0; round < 30; round++) {
      saveProgress('e', round, 1440);
      recordWatch(`a${round % 4}`, 'A', null, `a${round % 4}-${round}`, 'Episode');
      if (round % 3 === 0) markEpisodesWatched([`a0-0`], round % 2 === 0);
      await Promise.resolve();
    }
    const expected = exportLibraryText();
    await restartLibrary();
    expect(exportLibraryText()).toBe(expected);
  });

  it('that a page leaving asks for while another is under way all land', async () => {
    recordWatch('a', 'A', null, 'a-1', 'Episode 1');
    await Promise.resolve();
    saveProgress('a-1', 5, 10);
    dispatchEvent(new Event('pagehide'));
    const expected = exportLibraryText();
    await restartLibrary();
    expect(exportLibraryText()).toBe(expected);
  });
});

describe('a write that fails', () => {
  it('keeps the change current, says so until a later write lands, which writes it too', async () => {
    const failing = failWrites();
    const seen: (string | null)[] = [];
    const unsubscribe = subscribeLibrarySaveError(() => seen.push(librarySaveError()));

    recordWatch('a', 'A', null, 'a-1', 'Episode 1');
    setPreferredQuality(720);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['a']);
    await libraryWritten();
    expect(seen).toEqual([LIBRARY_SAVE_FAILED_MESSAGE]);
    saveProgress('a-1', 5, 10);
    await libraryWritten();
    expect(JSON.parse(exportLibraryText()).progress['a-1'].position).toBe(5);

    failing.mockRestore();
    recordWatch('b', 'B', null, 'b-1', 'Episode 1');
    await libraryWritten();
    expect(seen).toEqual([LIBRARY_SAVE_FAILED_MESSAGE, null]);
    const expected = exportLibraryText();
    await loadLibrary();
    expect(exportLibraryText()).toBe(expected);
    unsubscribe();
  });

  it('while a second one is under way has every part written whole next time', async () => {
    recordWatch('a', 'A', null, 'a-1', 'Episode 1');
    await libraryWritten();
    const failing = failWrites();
    saveProgress('a-1', 5, 10);
    await Promise.resolve();
    recordWatch('b', 'B', null, 'b-1', 'Episode 1');
    dispatchEvent(new Event('pagehide'));
    await libraryWritten();
    failing.mockRestore();
    const writes = watchWrites();
    setPreferredQuality(480);
    await libraryWritten();
    expect(new Set(writes.cleared).size).toBe(STORE_NAMES.length);
    const expected = exportLibraryText();
    await loadLibrary();
    expect(exportLibraryText()).toBe(expected);
  });
});

describe('exportLibraryText', () => {
  it('indents by two spaces, keeps empty lists and maps on one line, and has no final line feed', () => {
    commitLibrary(libraryWith({ watchedEpisodeIds: ['e1'] }));
    expect(exportLibraryText()).toBe(
      [
        '{',
        '  "version": 1,',
        '  "history": [],',
        '  "favorites": [],',
        '  "watchedEpisodeIds": [',
        '    "e1"',
        '  ],',
        '  "progress": {},',
        '  "preferredQuality": null,',
        '  "reading": [],',
        '  "readChapterIds": [],',
        '  "mangaFavorites": [],',
        '  "readerLayouts": {}',
        '}',
      ].join('\n'),
    );
  });
});

describe('mergeIntoLibrary', () => {
  it('commits the merge of the current library with the given one, once', async () => {
    commitLibrary(libraryWith({ history: [historyRow('a', 1)], preferredQuality: null }));
    const listener = vi.fn();
    const unsubscribe = subscribeLibrary(listener);
    mergeIntoLibrary(libraryWith({ history: [historyRow('b', 2)], preferredQuality: 720 }));
    unsubscribe();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['b', 'a']);
    expect(currentLibrary().preferredQuality).toBe(720);
    const merged = currentLibrary();
    await restartLibrary();
    expect(currentLibrary()).toEqual(merged);
  });
});
