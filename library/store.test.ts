import { favoriteRow, historyRow, libraryWith, progressEntry } from './fixtures.ts';
import { recordWatch, setPreferredQuality } from './mutations.ts';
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
  loadLibrary,
  mergeIntoLibrary,
  rejectedLibraryText,
  subscribeLibrary,
} from './store.ts';
import { DEFAULT_LIBRARY } from './types.ts';

const stored = () => localStorage.getItem(LIBRARY_STORAGE_KEY);

beforeEach(() => {
  localStorage.clear();
  loadLibrary();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('loadLibrary', () => {
  it('gives the default library for an absent key and writes nothing', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    loadLibrary();
    expect(currentLibrary()).toEqual(DEFAULT_LIBRARY);
    expect(setItem).not.toHaveBeenCalled();
  });

  it.each([
    ['text that is not JSON', '{"version":1,'],
    ['version 1 written as a string', '{"version":"1","preferredQuality":720}'],
    ['a later schema version', '{"version":2,"preferredQuality":720}'],
    ['a JSON list', '[{"version":1}]'],
  ])(
    'gives the default library for %s and keeps the text aside from the next commit',
    (_name, text) => {
      localStorage.setItem(LIBRARY_STORAGE_KEY, text);
      loadLibrary();
      expect(currentLibrary()).toEqual(DEFAULT_LIBRARY);
      expect(stored()).toBe(text);
      recordWatch('a', 'A', null, 'a-1', 'Episode 1');
      expect(stored()).not.toBe(text);
      expect(localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY)).toBe(text);
    },
  );

  it('validates the stored value without rewriting it', () => {
    const text = JSON.stringify({
      version: 1,
      preferredQuality: 1080,
      watchedEpisodeIds: ['e', 'e', ''],
      progress: { e: progressEntry(500, 300, 1) },
    });
    localStorage.setItem(LIBRARY_STORAGE_KEY, text);
    loadLibrary();
    expect(currentLibrary()).toEqual(
      libraryWith({
        preferredQuality: 1080,
        watchedEpisodeIds: ['e'],
        progress: { e: progressEntry(300, 300, 1) },
      }),
    );
    expect(stored()).toBe(text);
  });

  it('gives the default library when storage cannot be reached', () => {
    localStorage.setItem(
      LIBRARY_STORAGE_KEY,
      JSON.stringify(libraryWith({ preferredQuality: 720 })),
    );
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    loadLibrary();
    expect(currentLibrary()).toEqual(DEFAULT_LIBRARY);
  });
});

describe('an unreadable stored library kept aside', () => {
  const unreadable = '{"version":2,"history":[{"animeId":"a"}]}';
  const rejected = () => localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY);

  it('is copied once, however often the program starts before the next commit', () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    loadLibrary();
    expect(rejected()).toBe(unreadable);
    expect(hasRejectedLibrary()).toBe(true);

    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    loadLibrary();
    loadLibrary();
    expect(setItem).not.toHaveBeenCalled();
    expect(rejectedLibraryText()).toBe(unreadable);
  });

  it('stays offered after the library has been written again, until it is discarded', () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    loadLibrary();
    recordWatch('b', 'B', null, 'b-1', 'Episode 1');
    loadLibrary();
    expect(hasRejectedLibrary()).toBe(true);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['b']);

    const listener = vi.fn();
    const unsubscribe = subscribeLibrary(listener);
    discardRejectedLibrary();
    unsubscribe();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(hasRejectedLibrary()).toBe(false);
    expect(rejected()).toBeNull();
    loadLibrary();
    expect(hasRejectedLibrary()).toBe(false);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['b']);
  });

  it('is not kept again by the next start once discarded before any commit', () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    loadLibrary();
    discardRejectedLibrary();
    expect(stored()).toBe(JSON.stringify(DEFAULT_LIBRARY));
    loadLibrary();
    expect(hasRejectedLibrary()).toBe(false);
    expect(rejected()).toBeNull();
  });

  it('stays when the library cannot be written in its place', () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    loadLibrary();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    discardRejectedLibrary();
    expect(hasRejectedLibrary()).toBe(true);
    expect(rejected()).toBe(unreadable);
    expect(stored()).toBe(unreadable);
    expect(librarySaveError()).toBe(LIBRARY_SAVE_FAILED_MESSAGE);
  });

  it('is replaced by a different unreadable library, the newer of the two', () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    loadLibrary();
    localStorage.setItem(LIBRARY_STORAGE_KEY, '{"version":3}');
    loadLibrary();
    expect(rejected()).toBe('{"version":3}');
  });
});

describe('commitLibrary', () => {
  it('writes the compact JSON text, then calls every listener in subscription order', () => {
    const calls: string[] = [];
    const first = () => calls.push(`first saw ${stored()}`);
    const second = () => calls.push('second');
    const unsubscribeFirst = subscribeLibrary(first);
    const unsubscribeSecond = subscribeLibrary(second);
    subscribeLibrary(first);
    const next = libraryWith({ preferredQuality: 360, favorites: [favoriteRow('a', 1)] });
    commitLibrary(next);
    const text = JSON.stringify(next);
    expect(text).not.toMatch(/\s"|\n/);
    expect(stored()).toBe(text);
    expect(calls).toEqual([`first saw ${text}`, 'second']);
    expect(currentLibrary()).toBe(next);

    unsubscribeFirst();
    unsubscribeFirst();
    commitLibrary(DEFAULT_LIBRARY);
    expect(calls).toHaveLength(3);
    unsubscribeSecond();
  });

  it('writes the fields in their fixed order', () => {
    commitLibrary(libraryWith({}));
    expect(stored()).toBe(
      '{"version":1,"history":[],"favorites":[],"watchedEpisodeIds":[],"progress":{},' +
        '"preferredQuality":null,"reading":[],"readChapterIds":[],"mangaFavorites":[]}',
    );
  });
});

describe('a storage write that fails', () => {
  const quotaExceeded = () => {
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  };

  it('keeps the change current, tells the listeners and reports the failure until a write succeeds', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(quotaExceeded);
    const seen: (string | null)[] = [];
    const unsubscribe = subscribeLibrary(() => seen.push(librarySaveError()));

    recordWatch('a', 'A', null, 'a-1', 'Episode 1');
    setPreferredQuality(720);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['a']);
    expect(currentLibrary().preferredQuality).toBe(720);
    expect(seen).toEqual([LIBRARY_SAVE_FAILED_MESSAGE, LIBRARY_SAVE_FAILED_MESSAGE]);
    expect(stored()).toBeNull();

    setItem.mockRestore();
    recordWatch('b', 'B', null, 'b-1', 'Episode 1');
    expect(librarySaveError()).toBeNull();
    expect(seen).toHaveLength(3);
    expect(seen[2]).toBeNull();
    loadLibrary();
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['b', 'a']);
    expect(currentLibrary().preferredQuality).toBe(720);
    unsubscribe();
  });

  it('is reported when storage cannot be reached at all', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    setPreferredQuality(480);
    expect(currentLibrary().preferredQuality).toBe(480);
    expect(librarySaveError()).toBe(LIBRARY_SAVE_FAILED_MESSAGE);
  });

  it('still lets the backup text carry the unsaved change', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(quotaExceeded);
    recordWatch('a', 'A', null, 'a-1', 'Episode 1');
    expect(JSON.parse(exportLibraryText()).history[0].animeId).toBe('a');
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
        '  "mangaFavorites": []',
        '}',
      ].join('\n'),
    );
  });
});

describe('mergeIntoLibrary', () => {
  it('commits the merge of the current library with the given one, once', () => {
    commitLibrary(libraryWith({ history: [historyRow('a', 1)], preferredQuality: null }));
    const listener = vi.fn();
    const unsubscribe = subscribeLibrary(listener);
    mergeIntoLibrary(libraryWith({ history: [historyRow('b', 2)], preferredQuality: 720 }));
    unsubscribe();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(currentLibrary().history.map((row) => row.animeId)).toEqual(['b', 'a']);
    expect(currentLibrary().preferredQuality).toBe(720);
    expect(stored()).toBe(JSON.stringify(currentLibrary()));
  });
});
