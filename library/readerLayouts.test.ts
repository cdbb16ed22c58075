import { openDB } from 'idb';
import { LIBRARY_DATABASE_NAME } from './database.ts';
import { historyRow, libraryWith } from './fixtures.ts';
import { setReaderLayout } from './mutations.ts';
import { DEFAULT_READER_LAYOUT, readerLayoutOf } from './readerLayouts.ts';
import { currentLibrary, loadLibrary } from './store.ts';
import { restartLibrary } from './testStorage.ts';
import type { ReaderLayout } from './types.ts';
import { validateLibrary } from './validate.ts';

const paged: ReaderLayout = { mode: 'paged', direction: 'rtl', shift: false, fit: 'height' };
const spread: ReaderLayout = { mode: 'spread', direction: 'ltr', shift: true, fit: 'width' };

describe('readerLayoutOf', () => {
  const library = libraryWith({
    readerLayouts: {
      older: { ...paged, updatedAt: 10 },
      last: { ...spread, updatedAt: 30 },
      middle: { ...paged, mode: 'strip', updatedAt: 20 },
    },
  });

  it.each([
    ['a manga with its own layout', 'older', paged],
    ['a manga not set yet: the last choice', 'fresh', spread],
    ['an unknown manga: the last choice', null, spread],
  ])('%s', (_name, mangaId, expected) => {
    expect(readerLayoutOf(library.readerLayouts, mangaId)).toEqual(expected);
  });

  it('gives the strip while no layout was ever chosen', () => {
    expect(readerLayoutOf(libraryWith({}).readerLayouts, 'fresh')).toEqual(DEFAULT_READER_LAYOUT);
    expect(DEFAULT_READER_LAYOUT.mode).toBe('strip');
  });
});

describe('reader layouts in storage', () => {
  it('validates entries: a known mode and a time are required, the rest takes its default', () => {
    const library = validateLibrary({
      version: 1,
      readerLayouts: {
        ok: { ...spread, updatedAt: 1 },
        odd: { mode: 'paged', direction: 'up', shift: 'yes', fit: 5, updatedAt: 2 },
        noMode: { direction: 'ltr', updatedAt: 3 },
        badMode: { ...spread, mode: 'Gulir', updatedAt: 3 },
        noTime: { ...spread },
        '': { ...spread, updatedAt: 4 },
        __proto__: { ...spread, updatedAt: 5 },
      },
    });
    expect({ ...library!.readerLayouts }).toEqual({
      ok: { ...spread, updatedAt: 1 },
      odd: { ...paged, updatedAt: 2 },
    });
    expect(validateLibrary({ version: 1, readerLayouts: [] })!.readerLayouts).toEqual({});
  });

  it('opens a library stored before layouts were kept, and keeps the first one chosen', async () => {
    const old = await openDB(LIBRARY_DATABASE_NAME, 1, {
      upgrade(database) {
        for (const store of ['history', 'favorites', 'reading', 'settings']) {
          database.createObjectStore(store, { autoIncrement: true });
        }
      },
    });
    await old.add('history', { remove: [], put: [[0, historyRow('frieren', 5)]] });
    old.close();

    await loadLibrary();
    expect(currentLibrary().history).toEqual([historyRow('frieren', 5)]);
    expect(readerLayoutOf(currentLibrary().readerLayouts, 'berserk')).toEqual(
      DEFAULT_READER_LAYOUT,
    );
    setReaderLayout('berserk', spread);
    await restartLibrary();
    expect(readerLayoutOf(currentLibrary().readerLayouts, 'berserk')).toEqual(spread);
    expect(currentLibrary().history).toEqual([historyRow('frieren', 5)]);
  });
});
