import { screen, within } from '@testing-library/react';
import { frameRoutes } from './routes.tsx';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

beforeEach(() => stubFrameEnvironment());
afterEach(() => vi.unstubAllGlobals());

const rail = () => screen.getAllByRole('navigation', { name: 'Navigasi utama' })[0];
const tabBar = () => screen.getAllByRole('navigation', { name: 'Navigasi utama' })[1];

test.each([
  ['/', 'Anime', 'Anime', 'Anime'],
  // Screens that load their page first show no heading until it arrives.
  ['/anime/ksatria-bulan-perak', null, 'Anime', 'Anime'],
  ['/watch/ksatria-episode-12', null, 'Anime', 'Anime'],
  ['/movie/pedang-senja', null, 'Anime', 'Anime'],
  ['/genres/action', 'Genre action', 'Anime', 'Anime'],
  ['/manga', 'Komik', 'Komik', 'Komik'],
  ['/manga/pedang-senja', null, 'Komik', 'Komik'],
  ['/read/pedang-senja-chapter-1', null, 'Komik', 'Komik'],
  ['/schedule', 'Jadwal rilis', 'Jadwal rilis', 'Jadwal'],
  ['/history', 'Riwayat', 'Riwayat', 'Riwayat'],
  ['/favorites', 'Favorit', 'Favorit', 'Favorit'],
  ['/settings', 'Pengaturan', 'Pengaturan', null],
  ['/anime', 'Halaman tidak ditemukan', 'Anime', 'Anime'],
])('%s shows %j inside the frame', (path, title, railItem, tabItem) => {
  renderApp([path]);
  expect(screen.getByRole('main')).toBeTruthy();
  const heading = screen.queryByRole('heading', { level: 1 });
  expect(heading?.textContent ?? null).toBe(title);
  const current = (nav: HTMLElement) =>
    within(nav)
      .queryAllByRole('link')
      .filter((link) => link.getAttribute('aria-current') === 'page')
      .map((link) => link.textContent);
  expect(current(rail())).toEqual([railItem]);
  expect(current(tabBar())).toEqual(tabItem ? [tabItem] : []);
});

test('the settings link of the top bar is marked while settings is open', () => {
  renderApp(['/settings']);
  const link = within(screen.getByRole('banner')).getByRole('link', { name: 'Pengaturan' });
  expect(link.getAttribute('aria-current')).toBe('page');
});

test('the rail shows the version', () => {
  renderApp(['/']);
  expect(screen.getByText('Versi 0.4.0')).toBeTruthy();
});

test.each(['/search', '/discover'])(
  '%s redirects home with its query string and leaves no entry of its own',
  async (path) => {
    const app = renderApp(['/history']);
    await app.navigate(`${path}?q=abc`);
    expect(app.router.state.location.pathname).toBe('/');
    expect(app.router.state.location.search).toBe('?q=abc');
    await app.navigate(-1);
    expect(app.router.state.location.pathname).toBe('/history');
  },
);

test('a redirect as the first entry replaces it', () => {
  const app = renderApp(['/search?q=abc']);
  expect(app.router.state.location.pathname).toBe('/');
  expect(app.router.state.location.search).toBe('?q=abc');
  expect(app.router.state.historyAction).toBe('REPLACE');
});

describe('a screen that fails to render', () => {
  function Broken(): never {
    throw new Error('rusak');
  }

  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  test('is replaced, frame and all, by the error screen, which stays after navigating', async () => {
    const app = renderApp(
      ['/'],
      frameRoutes([
        { index: true, element: <h1>Beranda</h1> },
        { path: 'rusak', element: <Broken /> },
      ]),
    );
    await app.navigate('/rusak');
    const alert = screen.getByRole('alert');
    expect(within(alert).getByRole('heading', { name: 'Terjadi kesalahan' })).toBeTruthy();
    expect(alert.textContent).toContain(
      'Halaman ini gagal ditampilkan. Riwayat dan favoritmu tetap aman.',
    );
    expect(within(alert).getByRole('button', { name: 'Kembali ke beranda' })).toBeTruthy();
    expect(screen.queryByRole('main')).toBeNull();
    expect(screen.queryByRole('navigation')).toBeNull();

    await app.navigate('/');
    expect(screen.getByRole('alert')).toBeTruthy();
    expect(screen.queryByText('Beranda')).toBeNull();
  });
});
