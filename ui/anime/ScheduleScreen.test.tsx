import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import {
  fetchAnimeDetail,
  fetchSchedule,
  type AnimeDetail,
  type ScheduleDay,
} from '../../engine/otakudesu/index.ts';
import { commitLibrary } from '../../library/index.ts';
import { favoriteRow, historyRow, libraryWith } from '../../library/fixtures.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';
import { detail, heldAnswers } from './testSupport.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<object>()),
  fetchSchedule: vi.fn(),
  fetchAnimeDetail: vi.fn(),
}));

// Each test drives the whole screen inside the frame, which takes a loaded machine more than the
// default five seconds.
vi.setConfig({ testTimeout: 20_000 });

const ref = (id: string) => ({ id, title: `Judul ${id}` });

const SCHEDULE: ScheduleDay[] = [
  { day: 'Senin', anime: [ref('senin-1')] },
  { day: 'Rabu', anime: [ref('kbp'), ref('roti'), ref('biru')] },
  { day: 'Lainnya', anime: [ref('lain-1')] },
  { day: 'Sabtu', anime: [ref('sabtu-1'), ref('sabtu-2')] },
];

let details: ReturnType<typeof heldAnswers<AnimeDetail>>;

beforeEach(() => {
  // 23 April 2025 was a Wednesday.
  vi.useFakeTimers({ toFake: ['Date'], now: new Date(2025, 3, 23, 9) });
  stubFrameEnvironment({ narrow: false });
  commitLibrary(libraryWith({}));
  details = heldAnswers<AnimeDetail>();
  vi.mocked(fetchAnimeDetail).mockImplementation((id) => details.call(id));
  vi.mocked(fetchSchedule).mockResolvedValue(SCHEDULE);
});

afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
  vi.unstubAllGlobals();
});

const dayChips = () =>
  within(screen.getByRole('group', { name: 'Hari rilis' })).getAllByRole('button');
const dayChip = (name: RegExp) =>
  within(screen.getByRole('group', { name: 'Hari rilis' })).getByRole('button', { name });
const panelHeading = () => screen.getByRole('heading', { level: 2 });

test('the week starts today; only the chosen day asks for its titles', async () => {
  renderApp(['/schedule']);
  await screen.findByRole('group', { name: 'Hari rilis' });
  expect(dayChips().map((chip) => [chip.textContent, chip.getAttribute('aria-pressed')])).toEqual([
    ['Hari ini · Rabu3', 'true'],
    ['Sabtu2', 'false'],
    ['Senin1', 'false'],
    ['Lainnya1', 'false'],
  ]);
  expect(panelHeading().textContent).toBe('Rabu, 23 April');
  expect(screen.getByText('3 judul')).toBeTruthy();
  expect(details.calls).toEqual(['kbp', 'roti', 'biru']);

  await userEvent.click(dayChip(/^Sabtu/));
  expect(dayChip(/^Sabtu/).getAttribute('aria-pressed')).toBe('true');
  expect(panelHeading().textContent).toBe('Sabtu, 26 April');
  expect(details.calls).toEqual(['kbp', 'roti', 'biru', 'sabtu-1', 'sabtu-2']);

  await userEvent.click(dayChip(/^Lainnya/));
  expect(panelHeading().textContent).toBe('Lainnya');
});

test('the favorites filter keeps every day and says when a day has no favorite', async () => {
  commitLibrary(libraryWith({ favorites: [favoriteRow('sabtu-2', 1)] }));
  renderApp(['/schedule']);
  await screen.findByRole('group', { name: 'Hari rilis' });
  await userEvent.click(screen.getByRole('button', { name: 'Favorit saja' }));
  expect(screen.getByRole('button', { name: 'Favorit saja' }).getAttribute('aria-pressed')).toBe(
    'true',
  );
  expect(dayChips().map((chip) => chip.textContent)).toEqual([
    'Hari ini · Rabu0',
    'Sabtu1',
    'Senin0',
    'Lainnya0',
  ]);
  expect(screen.getByText('Tidak ada favorit hari ini')).toBeTruthy();
  expect(screen.getByText('Tidak ada anime favoritmu yang rilis hari Rabu.')).toBeTruthy();

  await userEvent.click(dayChip(/^Sabtu/));
  const stops = screen.getAllByRole('listitem').filter((item) => item.closest('ol'));
  expect(stops.map((stop) => within(stop).getByRole('link').getAttribute('href'))).toEqual([
    '/anime/sabtu-2',
  ]);
  expect(within(stops[0]).getByRole('img', { name: 'Favorit' })).toBeTruthy();

  await userEvent.click(screen.getByRole('button', { name: 'Favorit saja' }));
  await userEvent.click(dayChip(/Rabu/));
  expect(screen.queryByText('Tidak ada favorit hari ini')).toBeNull();
});

test('a day without titles says there is no schedule', async () => {
  vi.mocked(fetchSchedule).mockResolvedValue([{ day: 'Rabu', anime: [] }]);
  renderApp(['/schedule']);
  expect(await screen.findByText('Tidak ada jadwal')).toBeTruthy();
  expect(screen.getByText('Tidak ada jadwal rilis hari Rabu.')).toBeTruthy();
});

test("a stop compares the newest episode with the user's history", async () => {
  commitLibrary(
    libraryWith({
      history: [
        historyRow('kbp', 2, { episodeTitle: 'Episode 10' }),
        historyRow('roti', 1, { episodeTitle: 'Episode 12' }),
      ],
    }),
  );
  renderApp(['/schedule']);
  await screen.findByRole('group', { name: 'Hari rilis' });
  const stop = (id: string) =>
    screen.getAllByRole('link').find((link) => link.getAttribute('href') === `/anime/${id}`)!;
  expect(stop('kbp').querySelector('.schedule-stop-meta-skeleton')).toBeTruthy();

  await act(async () => {
    details.answer(
      'kbp',
      detail('kbp', {
        newest: 12,
        score: '8.72',
        genres: [ref('action'), ref('fantasy'), ref('drama')],
      }),
    );
    details.answer('roti', detail('roti', { newest: 12 }));
    details.answer('biru', detail('biru', { newest: 3 }));
  });
  await waitFor(() =>
    expect(stop('kbp').textContent).toBe(
      'Judul kbpEp 12 · Skor 8.72 · Judul action, Judul fantasyEp 12 baru',
    ),
  );
  expect(stop('roti').textContent).toBe('Judul rotiEp 12Ditonton Ep 12');
  expect(stop('biru').textContent).toBe('Judul biruEp 3');
  expect(stop('kbp').querySelector('.schedule-station.is-watching')).toBeTruthy();
  expect(stop('biru').querySelector('.schedule-station.is-watching')).toBeNull();
});
