import { openFileDialog, saveFileDialog } from '../bridge/dialog.ts';
import { readTextFile, writeTextFile } from '../bridge/fs.ts';
import {
  BACKUP_FAILED_MESSAGE,
  INVALID_BACKUP_MESSAGE,
  backupMessage,
  exportBackup,
  importBackup,
  saveRejectedLibrary,
  type ExportBackupResult,
  type ImportBackupResult,
} from './backup.ts';
import {
  favoriteRow,
  historyRow,
  libraryWith,
  mangaFavoriteRow,
  progressEntry,
  readingRow,
} from './fixtures.ts';
import {
  REJECTED_LIBRARY_STORAGE_KEY,
  commitLibrary,
  currentLibrary,
  exportLibraryText,
  libraryWritten,
  loadLibrary,
} from './store.ts';
import { restartLibrary, watchWrites } from './testStorage.ts';
import type { LibraryState } from './types.ts';

vi.mock('../bridge/dialog.ts', () => ({ openFileDialog: vi.fn(), saveFileDialog: vi.fn() }));
vi.mock('../bridge/fs.ts', () => ({ readTextFile: vi.fn(), writeTextFile: vi.fn() }));

const FILTERS = [{ name: 'Backup Sorvani', extensions: ['json'] }];

/** The files the fake host holds, by path. */
const files = new Map<string, Uint8Array>();
const utf8 = (text: string) => new TextEncoder().encode(text);

const saved = libraryWith({
  history: [
    historyRow('shingeki', 300, { animeTitle: 'Shingeki no Kyojin — 進撃の巨人' }),
    historyRow('frieren', 200),
  ],
  favorites: [
    favoriteRow('frieren', 150, { seenEpisodeCount: 28 }),
    favoriteRow('shingeki', 160, { seenEpisodeCount: 87 }),
  ],
  watchedEpisodeIds: ['shingeki-episode-1', 'frieren-episode-1'],
  progress: { 'frieren-episode-1': progressEntry(600, 1440, 210) },
  preferredQuality: 720,
  reading: [readingRow('berserk', 400, { page: 7 })],
  readChapterIds: ['berserk-chapter-1'],
  mangaFavorites: [mangaFavoriteRow('berserk', 100)],
  readerLayouts: {
    berserk: { mode: 'spread', direction: 'rtl', shift: true, fit: 'height', updatedAt: 410 },
  },
});

beforeEach(async () => {
  files.clear();
  localStorage.clear();
  await loadLibrary();
  commitLibrary(saved);
  await libraryWritten();
  vi.mocked(writeTextFile).mockImplementation(async (path, text) => {
    files.set(path, utf8(text));
  });
  vi.mocked(readTextFile).mockImplementation(async (path) => {
    const bytes = files.get(path);
    if (bytes === undefined) throw new Error(`cannot read ${path}`);
    return bytes;
  });
});
afterEach(() => {
  vi.resetAllMocks();
  vi.useRealTimers();
});

/** Puts a file in the fake host and lets the open dialog choose it. */
function chooseFile(bytes: Uint8Array, path = '/home/user/sorvani-backup.json') {
  files.set(path, bytes);
  vi.mocked(openFileDialog).mockResolvedValue(path);
}

/** The library as a set of rows and ids, without order. */
function unordered(library: LibraryState) {
  return {
    ...library,
    history: new Set(library.history),
    favorites: new Set(library.favorites),
    reading: new Set(library.reading),
    mangaFavorites: new Set(library.mangaFavorites),
    watchedEpisodeIds: new Set(library.watchedEpisodeIds),
    readChapterIds: new Set(library.readChapterIds),
    progress: { ...library.progress },
  };
}

describe('exportBackup', () => {
  it('offers a name with the UTC date, writes the indented library and gives the path', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-02T00:30:00+07:00'));
    vi.mocked(saveFileDialog).mockResolvedValue('/home/user/cadangan.json');

    expect(await exportBackup()).toEqual({ kind: 'exported', path: '/home/user/cadangan.json' });
    expect(saveFileDialog).toHaveBeenCalledWith({
      defaultPath: 'sorvani-backup-2026-03-01.json',
      filters: FILTERS,
    });
    const text = new TextDecoder().decode(files.get('/home/user/cadangan.json'));
    expect(text).toBe(JSON.stringify(saved, null, 2));
    expect(text.charCodeAt(0)).toBe(0x7b);

    await restartLibrary();
    await exportBackup();
    expect(new TextDecoder().decode(files.get('/home/user/cadangan.json'))).toBe(text);
  });

  it('gives cancelled and writes nothing when the dialog gives no path', async () => {
    vi.mocked(saveFileDialog).mockResolvedValue(null);
    expect(await exportBackup()).toEqual({ kind: 'cancelled' });
    expect(writeTextFile).not.toHaveBeenCalled();
  });

  it.each([
    ['the dialog', () => vi.mocked(saveFileDialog).mockRejectedValue(new Error('dialog broke'))],
    [
      'the write',
      () => {
        vi.mocked(saveFileDialog).mockResolvedValue('/readonly/backup.json');
        vi.mocked(writeTextFile).mockRejectedValue(new Error('Permission denied'));
      },
    ],
  ])('reports a failure of %s and leaves the library unchanged', async (_name, arrange) => {
    arrange();
    const result = await exportBackup();
    expect(result.kind).toBe('failed');
    expect(backupMessage(result)).toEqual({ kind: 'error', text: BACKUP_FAILED_MESSAGE });
    expect(currentLibrary()).toBe(saved);
  });
});

describe('saveRejectedLibrary', () => {
  it('writes the text kept aside unchanged, under a name of its own', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-02T00:30:00+07:00'));
    const kept = '{"version":2,"history":[{"animeId":"日常"}]}\n';
    localStorage.setItem(REJECTED_LIBRARY_STORAGE_KEY, kept);
    vi.mocked(saveFileDialog).mockResolvedValue('/home/user/lama.json');

    expect(await saveRejectedLibrary()).toEqual({ kind: 'exported', path: '/home/user/lama.json' });
    expect(saveFileDialog).toHaveBeenCalledWith({
      defaultPath: 'sorvani-data-lama-2026-03-01.json',
      filters: FILTERS,
    });
    expect(new TextDecoder().decode(files.get('/home/user/lama.json'))).toBe(kept);
  });

  it('fails without writing when nothing is kept aside', async () => {
    vi.mocked(saveFileDialog).mockResolvedValue('/home/user/lama.json');
    expect((await saveRejectedLibrary()).kind).toBe('failed');
    expect(files.has('/home/user/lama.json')).toBe(false);
  });
});

describe('importBackup', () => {
  it('gives cancelled and reads nothing when the dialog gives no path', async () => {
    vi.mocked(openFileDialog).mockResolvedValue(null);
    expect(await importBackup()).toEqual({ kind: 'cancelled' });
    expect(openFileDialog).toHaveBeenCalledWith({ filters: FILTERS });
    expect(readTextFile).not.toHaveBeenCalled();
    expect(currentLibrary()).toBe(saved);
  });

  it('reports a failing dialog as a failure', async () => {
    vi.mocked(openFileDialog).mockRejectedValue(new Error('portal gone'));
    const result = await importBackup();
    expect(result).toEqual({ kind: 'failed', reason: 'portal gone' });
    expect(backupMessage(result)).toEqual({ kind: 'error', text: BACKUP_FAILED_MESSAGE });
  });

  it('imports the file just exported: the file counts, the same library, once or twice', async () => {
    vi.mocked(saveFileDialog).mockResolvedValue('/tmp/b.json');
    await exportBackup();
    vi.mocked(openFileDialog).mockResolvedValue('/tmp/b.json');

    expect(await importBackup()).toEqual({ kind: 'imported', history: 2, favorites: 2 });
    const once = currentLibrary();
    expect(unordered(once)).toEqual(unordered(saved));
    expect(once.favorites.map((row) => row.animeId)).toEqual(['shingeki', 'frieren']);
    await importBackup();
    expect(currentLibrary()).toEqual(once);
    await restartLibrary();
    expect(currentLibrary()).toEqual(once);
  });

  it('takes a library of 50,000 marks and gives the same file back after a start', async () => {
    const marks = Array.from(
      { length: 50_000 },
      (_, i) => `judul-${i % 5000}-episode-${i}-sub-indo`,
    );
    const file = JSON.stringify(libraryWith({ watchedEpisodeIds: marks }), null, 2);
    commitLibrary(libraryWith({}));
    chooseFile(utf8(file));
    expect(await importBackup()).toEqual({ kind: 'imported', history: 0, favorites: 0 });
    await restartLibrary();
    expect(exportLibraryText()).toBe(file);
  });

  it('merges a file into a different library, manga data included', async () => {
    const local = libraryWith({
      favorites: [favoriteRow('frieren', 100, { seenEpisodeCount: 2 }), favoriteRow('mob', 500)],
      readChapterIds: ['other-chapter'],
    });
    commitLibrary(local);
    chooseFile(utf8(JSON.stringify(saved)));
    expect(await importBackup()).toEqual({ kind: 'imported', history: 2, favorites: 2 });
    const merged = currentLibrary();
    expect(merged.favorites).toEqual([local.favorites[1], saved.favorites[1], saved.favorites[0]]);
    expect(merged.reading).toEqual(saved.reading);
    expect(merged.mangaFavorites).toEqual(saved.mangaFavorites);
    expect(merged.readChapterIds).toEqual(['other-chapter', 'berserk-chapter-1']);
    expect(merged.preferredQuality).toBe(720);
  });

  it('merges reader layouts by their time, and takes an older file without them', async () => {
    const older = { mode: 'paged', direction: 'ltr', shift: false, fit: 'width', updatedAt: 300 };
    const newer = { ...older, mode: 'strip', updatedAt: 500 };
    const oldFile = JSON.parse(exportLibraryText());
    delete oldFile.readerLayouts;
    chooseFile(utf8(JSON.stringify(oldFile)));
    await importBackup();
    expect({ ...currentLibrary().readerLayouts }).toEqual({ ...saved.readerLayouts });

    chooseFile(
      utf8(JSON.stringify({ version: 1, readerLayouts: { berserk: older, vinland: newer } })),
    );
    await importBackup();
    await restartLibrary();
    expect({ ...currentLibrary().readerLayouts }).toEqual({
      ...saved.readerLayouts,
      vinland: newer,
    });
  });

  it('counts only the rows of the file that pass validation', async () => {
    const file = {
      version: 1,
      history: [historyRow('x', 1), { animeId: 'no-time' }, 'row'],
      favorites: [favoriteRow('y', 1), favoriteRow('y', 2), { title: 'no id', addedAt: 1 }],
    };
    chooseFile(utf8(JSON.stringify(file)));
    const result = await importBackup();
    expect(result).toEqual({ kind: 'imported', history: 1, favorites: 2 });
    expect(backupMessage(result)).toEqual({
      kind: 'success',
      text: 'Backup digabung: 1 riwayat dan 2 favorit dari file.',
    });
  });

  it('imports a file holding only version 1, changing nothing but the order', async () => {
    chooseFile(utf8('{"version":1}'));
    expect(await importBackup()).toEqual({ kind: 'imported', history: 0, favorites: 0 });
    expect(unordered(currentLibrary())).toEqual(unordered(saved));
  });

  it('drops a leading byte-order mark', async () => {
    chooseFile(utf8(`\uFEFF${JSON.stringify(libraryWith({ history: [historyRow('bom', 1)] }))}`));
    expect(await importBackup()).toEqual({ kind: 'imported', history: 1, favorites: 0 });
    expect(currentLibrary().history.map((row) => row.animeId)).toContain('bom');
  });

  const png = new Uint8Array([
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
  ]);
  it.each<[string, Uint8Array | null]>([
    ['version 2', utf8('{"version":2,"history":[]}')],
    ['a JSON list', utf8('[{"version":1}]')],
    ['an empty file', utf8('')],
    ['a picture named .json', png],
    ['text that is not JSON', utf8('{"version":1,"history":[')],
    ['JSON text that is a string', utf8('"{\\"version\\":1}"')],
    ['two byte-order marks', utf8('\uFEFF\uFEFF{"version":1}')],
    ['a file that cannot be read', null],
  ])('rejects %s and leaves the library unchanged', async (_name, bytes) => {
    if (bytes === null) vi.mocked(openFileDialog).mockResolvedValue('/gone.json');
    else chooseFile(bytes);
    const writes = watchWrites();

    const result = await importBackup();
    expect(result).toEqual({ kind: 'invalid' });
    expect(backupMessage(result)).toEqual({ kind: 'error', text: INVALID_BACKUP_MESSAGE });
    expect(currentLibrary()).toBe(saved);
    await libraryWritten();
    expect(writes.added).toEqual([]);
  });
});

describe('backupMessage', () => {
  it.each<[ExportBackupResult | ImportBackupResult, ReturnType<typeof backupMessage>]>([
    [{ kind: 'cancelled' }, null],
    [
      { kind: 'exported', path: '/home/user/sorvani-backup-2026-03-01.json' },
      { kind: 'success', text: 'Backup tersimpan di /home/user/sorvani-backup-2026-03-01.json' },
    ],
    [
      { kind: 'exported', path: 'content://com.android.externalstorage/document/1' },
      { kind: 'success', text: 'Backup tersimpan di folder yang kamu pilih.' },
    ],
    [
      { kind: 'imported', history: 0, favorites: 3 },
      { kind: 'success', text: 'Backup digabung: 0 riwayat dan 3 favorit dari file.' },
    ],
    [{ kind: 'invalid' }, { kind: 'error', text: 'File ini bukan backup Sorvani yang valid.' }],
    [
      { kind: 'failed', reason: 'disk full' },
      { kind: 'error', text: 'Terjadi kesalahan saat memproses file.' },
    ],
  ])('%j gives %j', (result, message) => {
    expect(backupMessage(result)).toEqual(message);
  });
});
