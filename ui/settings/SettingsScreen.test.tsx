import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { openFileDialog, saveFileDialog } from '../../bridge/dialog.ts';
import { readTextFile, writeTextFile } from '../../bridge/fs.ts';
import { openUrl } from '../../bridge/opener.ts';
import { checkForUpdate } from '../../bridge/updater.ts';
import { DONATE_URL_KEY } from '../../engine/registry.ts';
import { historyRow, libraryWith } from '../../library/fixtures.ts';
import {
  LIBRARY_STORAGE_KEY,
  REJECTED_LIBRARY_STORAGE_KEY,
  commitLibrary,
  currentLibrary,
  loadLibrary,
} from '../../library/store.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

vi.mock('../../bridge/dialog.ts', () => ({ openFileDialog: vi.fn(), saveFileDialog: vi.fn() }));
vi.mock('../../bridge/fs.ts', () => ({ readTextFile: vi.fn(), writeTextFile: vi.fn() }));
vi.mock('../../bridge/opener.ts', () => ({ openUrl: vi.fn() }));
vi.mock('../../bridge/process.ts', () => ({ relaunch: vi.fn() }));
vi.mock('../../bridge/updater.ts', () => ({
  checkForUpdate: vi.fn(),
  downloadAndInstall: vi.fn(),
}));

const utf8 = (text: string) => new TextEncoder().encode(text);

/** A promise and the functions that settle it, for an operation the test holds open. */
function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function openSettings() {
  const app = renderApp(['/settings']);
  await screen.findByRole('heading', { name: 'Pengaturan' });
  return app;
}

const panel = (name: string) => screen.getByRole('region', { name });
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

/** Waits until the file action that disabled the button is over. */
const finished = (name: string) => waitFor(() => expect(button(name).disabled).toBe(false));

beforeEach(async () => {
  stubFrameEnvironment({ narrow: false });
  localStorage.clear();
  await loadLibrary();
  vi.mocked(checkForUpdate).mockResolvedValue(null);
  vi.mocked(openUrl).mockResolvedValue(undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetAllMocks();
});

describe('the quality chips', () => {
  const checkedChips = () =>
    within(panel('Kualitas video'))
      .getAllByRole('radio')
      .filter((chip) => chip.getAttribute('aria-checked') === 'true')
      .map((chip) => chip.textContent);

  it.each([
    [null, ['Otomatis (tertinggi)']],
    [720, ['720p']],
    [360, ['360p (hemat kuota)']],
    [1080, []],
  ])(
    'with %j stored check %j, and a press stores the chip the user chose',
    async (stored, shown) => {
      commitLibrary(libraryWith({ preferredQuality: stored }));
      await openSettings();
      expect(checkedChips()).toEqual(shown);

      fireEvent.click(screen.getByRole('radio', { name: '480p' }));
      expect(currentLibrary().preferredQuality).toBe(480);
      expect(checkedChips()).toEqual(['480p']);
      fireEvent.click(screen.getByRole('radio', { name: 'Otomatis (tertinggi)' }));
      expect(currentLibrary().preferredQuality).toBeNull();
    },
  );

  it('take the keyboard as one group: arrows choose the neighbour, wrapping at the ends', async () => {
    commitLibrary(libraryWith({ preferredQuality: 1080 }));
    await openSettings();
    const chips = within(panel('Kualitas video')).getAllByRole('radio');
    expect(chips.map((chip) => chip.tabIndex)).toEqual([0, -1, -1, -1]);

    fireEvent.keyDown(chips[0], { key: 'ArrowLeft' });
    expect(currentLibrary().preferredQuality).toBe(360);
    expect(document.activeElement).toBe(chips[3]);
    fireEvent.keyDown(chips[3], { key: 'ArrowDown' });
    expect(currentLibrary().preferredQuality).toBeNull();
    expect(document.activeElement).toBe(chips[0]);
    expect(chips.map((chip) => chip.tabIndex)).toEqual([0, -1, -1, -1]);
  });
});

describe('the player panel', () => {
  it('skips openings and endings automatically only once switched on, and keeps the choice', async () => {
    await openSettings();
    const toggle = within(panel('Pemutar')).getByRole('switch', {
      name: 'Lewati intro dan ending otomatis',
    }) as HTMLInputElement;
    expect(toggle.checked).toBe(false);
    fireEvent.click(toggle);
    expect(toggle.checked).toBe(true);
    expect(localStorage.getItem('tayora:auto-skip')).toBe('1');
    fireEvent.click(toggle);
    expect(localStorage.getItem('tayora:auto-skip')).toBeNull();
  });
});

describe('the backup panel', () => {
  const files = new Map<string, Uint8Array>();
  const message = () =>
    within(panel('Backup data')).queryByRole('status') ??
    within(panel('Backup data')).queryByRole('alert');

  beforeEach(() => {
    files.clear();
    vi.mocked(writeTextFile).mockImplementation(async (path, text) => {
      files.set(path, utf8(text));
    });
    vi.mocked(readTextFile).mockImplementation(async (path) => {
      const bytes = files.get(path);
      if (!bytes) throw new Error(`cannot read ${path}`);
      return bytes;
    });
  });

  it('shows a refused file as an alert, then a merged one as a status with the new counts', async () => {
    files.set('/tmp/gambar.json', new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
    files.set(
      '/tmp/cadangan.json',
      utf8(JSON.stringify(libraryWith({ history: [historyRow('a', 1), historyRow('b', 2)] }))),
    );
    await openSettings();
    expect(screen.getByText('Saat ini: 0 anime di riwayat, 0 favorit.')).toBeTruthy();

    vi.mocked(openFileDialog).mockResolvedValueOnce('/tmp/gambar.json');
    fireEvent.click(button('Impor backup'));
    await finished('Impor backup');
    expect(screen.getByRole('alert').textContent).toBe('File ini bukan backup Sorvani yang valid.');
    expect(screen.getByRole('alert').className).toContain('is-error');

    vi.mocked(openFileDialog).mockResolvedValueOnce('/tmp/cadangan.json');
    fireEvent.click(button('Impor backup'));
    await finished('Impor backup');
    expect(screen.queryByRole('alert')).toBeNull();
    const status = within(panel('Backup data')).getByRole('status');
    expect(status.textContent).toBe('Backup digabung: 2 riwayat dan 0 favorit dari file.');
    expect(status.className).toContain('is-success');
    expect(screen.getByText('Saat ini: 2 anime di riwayat, 0 favorit.')).toBeTruthy();
  });

  it('keeps both buttons disabled while a dialog is open; a cancel clears the last message', async () => {
    await openSettings();
    vi.mocked(saveFileDialog).mockResolvedValueOnce('/tmp/sorvani.json');
    fireEvent.click(button('Ekspor backup'));
    await finished('Ekspor backup');
    expect(message()?.textContent).toBe('Backup tersimpan di /tmp/sorvani.json');
    expect(JSON.parse(new TextDecoder().decode(files.get('/tmp/sorvani.json')))).toEqual(
      currentLibrary(),
    );

    const dialog = pending<string | null>();
    vi.mocked(saveFileDialog).mockReturnValueOnce(dialog.promise);
    fireEvent.click(button('Ekspor backup'));
    expect(message()).toBeNull();
    expect(button('Ekspor backup').disabled).toBe(true);
    expect(button('Impor backup').disabled).toBe(true);
    await act(async () => dialog.resolve(null));
    expect(message()).toBeNull();
    expect(button('Impor backup').disabled).toBe(false);
  });

  it('shows the general error when the file cannot be written', async () => {
    vi.mocked(saveFileDialog).mockResolvedValueOnce('/readonly/sorvani.json');
    vi.mocked(writeTextFile).mockRejectedValueOnce(new Error('Permission denied'));
    await openSettings();
    fireEvent.click(button('Ekspor backup'));
    await finished('Ekspor backup');
    expect(screen.getByRole('alert').textContent).toBe('Terjadi kesalahan saat memproses file.');
  });
});

describe('the update panel', () => {
  it.each<[string, () => void, string]>([
    ['no update', () => vi.mocked(checkForUpdate).mockResolvedValue(null), 'Sudah versi terbaru.'],
    [
      'no release published',
      () =>
        vi
          .mocked(checkForUpdate)
          .mockRejectedValue(new Error('Could not fetch a valid release JSON from the remote')),
      'Sudah versi terbaru.',
    ],
    [
      'a check that failed',
      () => vi.mocked(checkForUpdate).mockRejectedValue(new Error('Could not resolve host')),
      'Tidak bisa mengecek pembaruan. Periksa koneksi internet.',
    ],
  ])('shows the start-up check (%s) as soon as it opens', async (_name, arrange, text) => {
    arrange();
    await openSettings();
    const region = panel('Pembaruan');
    expect(within(region).getByText('Versi terpasang: 0.4.0')).toBeTruthy();
    expect(await within(region).findByText(text)).toBeTruthy();
    expect(checkForUpdate).toHaveBeenCalledTimes(1);
  });

  it('checks again on a press, reading "Mengecek…" meanwhile', async () => {
    vi.mocked(checkForUpdate).mockRejectedValue(new Error('Could not resolve host'));
    await openSettings();
    await screen.findByText(/Tidak bisa mengecek/);
    const check = pending<null>();
    vi.mocked(checkForUpdate).mockReturnValueOnce(check.promise);
    fireEvent.click(button('Cek pembaruan'));
    await screen.findByRole('button', { name: 'Mengecek…' });
    expect(button('Mengecek…').disabled).toBe(true);
    expect(screen.queryByText(/Tidak bisa mengecek/)).toBeNull();
    await act(async () => check.resolve(null));
    expect(await screen.findByText('Sudah versi terbaru.')).toBeTruthy();
    expect(button('Cek pembaruan').disabled).toBe(false);
  });
});

describe('the donation panel', () => {
  const panels = (main: HTMLElement) =>
    within(main)
      .getAllByRole('region')
      .map((region) => region.getAttribute('aria-labelledby'))
      .map((id) => document.getElementById(id!)?.textContent);

  it('is left out while no donation address is stored', async () => {
    const { main } = await openSettings();
    expect(panels(main)).toEqual([
      'Kualitas video',
      'Pemutar',
      'Unduhan',
      'Backup data',
      'Pembaruan',
      'Status sumber',
    ]);
  });

  it('opens the stored address; a failure to open is not reported', async () => {
    localStorage.setItem(DONATE_URL_KEY, 'https://saweria.test/sorvani');
    vi.mocked(openUrl).mockRejectedValue(new Error('no handler for https'));
    const { main } = await openSettings();
    expect(panels(main)).toEqual([
      'Kualitas video',
      'Pemutar',
      'Unduhan',
      'Backup data',
      'Pembaruan',
      'Dukung Sorvani',
      'Status sumber',
    ]);
    fireEvent.click(button('Traktir di Saweria'));
    expect(openUrl).toHaveBeenCalledWith('https://saweria.test/sorvani');
    await act(() => expect(vi.mocked(openUrl).mock.results[0].value).rejects.toThrow());
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('an unreadable library of an earlier start', () => {
  const unreadable = '{"version":2,"history":[]}';

  it('is offered as a file, and can be dropped once saved', async () => {
    localStorage.setItem(LIBRARY_STORAGE_KEY, unreadable);
    await loadLibrary();
    vi.mocked(saveFileDialog).mockResolvedValueOnce(null);
    vi.mocked(saveFileDialog).mockResolvedValueOnce('/tmp/lama.json');
    const written = vi.mocked(writeTextFile).mockResolvedValue(undefined);
    await openSettings();
    const region = panel('Data lama tidak terbaca');
    expect(within(region).queryByRole('button', { name: 'Hapus salinan' })).toBeNull();

    fireEvent.click(button('Simpan sebagai file'));
    await finished('Simpan sebagai file');
    expect(within(region).queryByRole('button', { name: 'Hapus salinan' })).toBeNull();

    fireEvent.click(button('Simpan sebagai file'));
    await finished('Simpan sebagai file');
    expect(written).toHaveBeenCalledWith('/tmp/lama.json', unreadable);
    expect(within(region).getByRole('status').textContent).toBe(
      'Backup tersimpan di /tmp/lama.json',
    );

    fireEvent.click(button('Hapus salinan'));
    expect(screen.queryByRole('region', { name: 'Data lama tidak terbaca' })).toBeNull();
    expect(localStorage.getItem(REJECTED_LIBRARY_STORAGE_KEY)).toBeNull();
  });
});
