import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { relaunch } from '../../bridge/process.ts';
import { checkForUpdate, downloadAndInstall } from '../../bridge/updater.ts';
import { hostUpdate as release } from '../../services/fixtures.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

vi.mock('../../bridge/process.ts', () => ({ relaunch: vi.fn() }));
vi.mock('../../bridge/updater.ts', () => ({
  checkForUpdate: vi.fn(),
  downloadAndInstall: vi.fn(),
}));

const BANNER_TEXT = 'Sorvani 0.5.0 sudah tersedia.';
const banner = () =>
  (screen.queryByText(BANNER_TEXT)?.closest('.update-banner') ?? null) as HTMLElement;

beforeEach(() => stubFrameEnvironment({ narrow: false }));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetAllMocks();
});

it.each<[string, () => void]>([
  ['no newer release', () => vi.mocked(checkForUpdate).mockResolvedValue(null)],
  ['a failed check', () => vi.mocked(checkForUpdate).mockRejectedValue(new Error('offline'))],
])('shows nothing after %s', async (_name, arrange) => {
  vi.useFakeTimers();
  arrange();
  renderApp(['/']);
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(checkForUpdate).toHaveBeenCalledTimes(1);
  expect(banner()).toBeNull();
});

it('installs from the banner: busy, a failure beside the button, then a retry that restarts', async () => {
  vi.mocked(checkForUpdate).mockResolvedValue(release);
  vi.mocked(downloadAndInstall).mockRejectedValueOnce(new Error('signature mismatch'));
  renderApp(['/']);
  await screen.findByText(BANNER_TEXT);
  expect(banner().getAttribute('role')).toBe('status');

  fireEvent.click(within(banner()).getByRole('button', { name: 'Perbarui' }));
  const busy = within(banner()).getByRole('button', { name: 'Memasang…' }) as HTMLButtonElement;
  expect(busy.disabled).toBe(true);
  expect((await within(banner()).findByRole('alert')).textContent).toBe(
    'Gagal memperbarui. Coba lagi.',
  );
  expect(relaunch).not.toHaveBeenCalled();

  fireEvent.click(within(banner()).getByRole('button', { name: 'Perbarui' }));
  await waitFor(() => expect(relaunch).toHaveBeenCalledTimes(1));
  expect(downloadAndInstall).toHaveBeenLastCalledWith(release);
  expect(within(banner()).queryByRole('alert')).toBeNull();
});

it('tells the user to finish in the desktop installer when the package was opened there', async () => {
  vi.mocked(checkForUpdate).mockResolvedValue(release);
  vi.mocked(downloadAndInstall).mockResolvedValue({ handedTo: 'desktop' });
  renderApp(['/']);
  await screen.findByText(BANNER_TEXT);
  fireEvent.click(within(banner()).getByRole('button', { name: 'Perbarui' }));
  expect((await within(banner()).findByText(/pemasang aplikasi sistem/)).textContent).toBe(
    'Paket pembaruan sudah dibuka di pemasang aplikasi sistem. Selesaikan pemasangannya di sana, lalu buka ulang Sorvani.',
  );
  expect(relaunch).not.toHaveBeenCalled();
  expect(within(banner()).getByRole('button', { name: 'Perbarui' })).toBeTruthy();
});

it('stays away once dismissed, even when the settings screen checks again', async () => {
  vi.mocked(checkForUpdate).mockResolvedValue(release);
  const { navigate } = renderApp(['/']);
  await screen.findByText(BANNER_TEXT);
  fireEvent.click(screen.getByRole('button', { name: 'Nanti' }));
  expect(banner()).toBeNull();

  await navigate('/settings');
  fireEvent.click(screen.getByRole('button', { name: 'Cek pembaruan' }));
  expect(await screen.findByText('Versi 0.5.0 tersedia.')).toBeTruthy();
  expect(checkForUpdate).toHaveBeenCalledTimes(2);
  expect(banner()).toBeNull();
});

it('goes when a later check fails', async () => {
  vi.mocked(checkForUpdate).mockResolvedValue(release);
  renderApp(['/settings']);
  await screen.findByText(BANNER_TEXT);
  vi.mocked(checkForUpdate).mockRejectedValue(new Error('offline'));
  fireEvent.click(screen.getByRole('button', { name: 'Cek pembaruan' }));
  await screen.findByText('Tidak bisa mengecek pembaruan. Periksa koneksi internet.');
  expect(banner()).toBeNull();
});
