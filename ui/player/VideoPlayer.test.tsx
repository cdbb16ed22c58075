import { useRef } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { listExternalPlayers } from '../../bridge/externalPlayer.ts';
import type { SkipInterval } from '../../engine/skipTimes.ts';
import { commitLibrary, currentLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { AUTO_SKIP_KEY } from './autoSkipSetting.ts';
import { PlayerBox } from './PlayerBox.tsx';
import type { QualityChoice } from './PlayerControls.tsx';
import { PLAYER_SHORTCUTS_HELP, usePlayerShortcuts } from './usePlayerShortcuts.ts';
import { CONTROLS_HIDE_DELAY, PROGRESS_SAVE_INTERVAL, VideoPlayer } from './VideoPlayer.tsx';

vi.mock('../../bridge/externalPlayer.ts', () => ({
  EXTERNAL_PLAYER_EVENT: 'external-player',
  listExternalPlayers: vi.fn(async () => []),
  openInExternalPlayer: vi.fn(),
  stopExternalPlayer: vi.fn(),
}));

const KEY = 'ksatria-episode-12';

/** The player as a screen holds it: in its box, with the player's keys. */
function Screen(props: {
  nextEpisodeId: string | null;
  onError: () => void;
  qualities?: QualityChoice[];
  skipIntervals?: SkipInterval[];
}) {
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, null);
  return (
    <PlayerBox ref={box}>
      <VideoPlayer src="https://filedon.test/v.mp4" progressKey={KEY} {...props} />
    </PlayerBox>
  );
}

function renderPlayer(
  nextEpisodeId: string | null = null,
  qualities?: QualityChoice[],
  skipIntervals?: SkipInterval[],
) {
  const onError = vi.fn();
  const router = createMemoryRouter(
    [
      {
        path: '/watch/:id',
        element: (
          <Screen
            nextEpisodeId={nextEpisodeId}
            onError={onError}
            qualities={qualities}
            skipIntervals={skipIntervals}
          />
        ),
      },
    ],
    { initialEntries: [`/watch/${KEY}`] },
  );
  const { container } = render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  const video = container.querySelector('video')!;
  // The media element's clock and playing state, as the test sets them.
  let time = 0;
  let paused = true;
  Object.defineProperties(video, {
    currentTime: {
      get: () => time,
      set: (t: number) => {
        time = t;
        fireEvent.seeking(video);
      },
    },
    duration: { value: 1440 },
    paused: { get: () => paused },
  });
  video.play = vi.fn(async () => {
    paused = false;
    fireEvent.play(video);
  });
  video.pause = vi.fn(() => {
    paused = true;
    fireEvent.pause(video);
  });
  fireEvent.durationChange(video);
  const at = (seconds: number) => {
    time = seconds;
    fireEvent.timeUpdate(video);
  };
  return { video, router, onError, at, time: () => time, paused: () => paused };
}

const saved = () => currentLibrary().progress[KEY];

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
  localStorage.removeItem(AUTO_SKIP_KEY);
});

afterEach(() => vi.useRealTimers());

test.each([
  [8, 1440, 0],
  [1420, 1440, 0],
  [1410, 1440, 0],
  [600, 1440, 600],
  [10.5, 1440, 10.5],
])('a saved position of %s s in %s s starts at %s s', (position, duration, start) => {
  commitLibrary({
    ...DEFAULT_LIBRARY,
    progress: { [KEY]: { position, duration, updatedAt: 1 } },
  });
  const player = renderPlayer();
  fireEvent.loadedMetadata(player.video);
  expect(player.time()).toBe(start);
});

test('saves at the first time update, then at most every 5 s, and at every pause', () => {
  vi.useFakeTimers({ now: 1_000_000 });
  const player = renderPlayer();
  player.at(0);
  expect(saved()).toBeUndefined();
  player.at(1);
  expect(saved()).toMatchObject({ position: 1, duration: 1440 });

  vi.advanceTimersByTime(PROGRESS_SAVE_INTERVAL - 1);
  player.at(5);
  expect(saved().position).toBe(1);
  vi.advanceTimersByTime(1);
  player.at(6);
  expect(saved().position).toBe(6);

  vi.advanceTimersByTime(1000);
  player.at(7);
  fireEvent.pause(player.video);
  expect(saved().position).toBe(7);
  // A pause also restarts the interval.
  vi.advanceTimersByTime(PROGRESS_SAVE_INTERVAL - 1);
  player.at(8);
  expect(saved().position).toBe(7);
});

test.each([
  ['ksatria-episode-13', '/watch/ksatria-episode-13'],
  [null, `/watch/${KEY}`],
])('the end saves and, with the next episode %j, opens %s', (next, path) => {
  const player = renderPlayer(next);
  player.at(1440);
  fireEvent.ended(player.video);
  expect(saved()).toMatchObject({ position: 1440, duration: 1440 });
  expect(player.router.state.location.pathname).toBe(path);
});

test('a media error calls the error action', () => {
  const player = renderPlayer();
  fireEvent.error(player.video);
  expect(player.onError).toHaveBeenCalledTimes(1);
});

describe('its own controls', () => {
  const bar = () => document.querySelector<HTMLElement>('.player-controls')!;
  const control = (role: 'button' | 'slider', name: string) =>
    within(bar()).getByRole(role, { name });

  const quality = (name: string, current: boolean) => ({
    quality: name,
    current,
    choose: vi.fn(),
  });

  test.each([
    ['no qualities', null, undefined],
    ['one quality', null, [quality('720p', true)]],
    ['two qualities', 'Kualitas 720p', [quality('480p', false), quality('720p', true)]],
  ])('are named in Indonesian; with %s the quality menu is %s', (_, named, qualities) => {
    renderPlayer(null, qualities);
    const expected: ['button' | 'slider', string][] = [
      ['slider', 'Posisi'],
      ['button', 'Putar'],
      ['button', 'Bisukan'],
      ['slider', 'Volume'],
      ['button', 'Kecepatan 1×'],
      ...(named ? [['button', named] as ['button', string]] : []),
      ['button', 'Pintasan papan ketik'],
      ['button', 'Layar penuh'],
    ];
    for (const [role, name] of expected) expect(control(role, name)).toBeTruthy();
    expect(bar().querySelectorAll('button, input')).toHaveLength(expected.length);
    expect(control('slider', 'Posisi').getAttribute('aria-valuetext')).toBe('0:00 dari 24:00');
  });

  test('the play button plays and pauses once per press, and a pointer press leaves the keys to the page', async () => {
    const player = renderPlayer();
    await userEvent.click(control('button', 'Putar'));
    expect(player.paused()).toBe(false);
    expect(document.activeElement).toBe(document.body);
    await userEvent.keyboard('{ArrowRight}');
    expect(player.time()).toBe(10);

    control('button', 'Jeda').focus();
    await userEvent.keyboard(' ');
    expect(player.paused()).toBe(true);
    expect(player.video.pause).toHaveBeenCalledTimes(1);
    await userEvent.keyboard(' ');
    expect(player.paused()).toBe(false);
    expect(player.video.play).toHaveBeenCalledTimes(2);
  });

  test('the position slider moves 10 s per arrow key, once, within the video', async () => {
    const player = renderPlayer();
    player.at(600);
    control('slider', 'Posisi').focus();
    await userEvent.keyboard('{ArrowRight}');
    expect(player.time()).toBe(610);
    expect(control('slider', 'Posisi').getAttribute('aria-valuetext')).toBe('10:10 dari 24:00');
    await userEvent.keyboard('{ArrowLeft}{ArrowLeft}');
    expect(player.time()).toBe(590);
    player.at(1435);
    await userEvent.keyboard('{ArrowUp}');
    expect(player.time()).toBe(1440);

    fireEvent.change(control('slider', 'Posisi'), { target: { value: '42' } });
    expect(player.time()).toBe(42);
  });

  test('mute and volume', async () => {
    const player = renderPlayer();
    await userEvent.click(control('button', 'Bisukan'));
    expect(player.video.muted).toBe(true);
    expect(control('slider', 'Volume').getAttribute('aria-valuetext')).toBe('0%');
    await userEvent.click(control('button', 'Bunyikan'));
    expect(player.video.muted).toBe(false);

    fireEvent.change(control('slider', 'Volume'), { target: { value: '0' } });
    expect(control('button', 'Bunyikan')).toBeTruthy();
    await userEvent.click(control('button', 'Bunyikan'));
    expect([player.video.muted, player.video.volume]).toEqual([false, 1]);
  });

  test('the speed menu: keys move through it, Enter chooses, Escape closes, focus goes back', async () => {
    const player = renderPlayer();
    control('button', 'Kecepatan 1×').focus();
    await userEvent.keyboard('{Enter}');
    const menu = screen.getByRole('menu', { name: 'Kecepatan' });
    expect(
      within(menu)
        .getAllByRole('menuitemradio')
        .map((item) => item.textContent),
    ).toEqual(['0,5×', '0,75×', '1×', '1,25×', '1,5×', '2×']);
    expect(document.activeElement).toBe(within(menu).getByRole('menuitemradio', { checked: true }));

    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(player.video.playbackRate).toBe(1.5);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(control('button', 'Kecepatan 1,5×'));

    await userEvent.keyboard('{Enter}{End}{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(player.video.playbackRate).toBe(1.5);
    expect(document.activeElement).toBe(control('button', 'Kecepatan 1,5×'));

    // Opened by the pointer with focus on the page, a choice leaves the keys to the page.
    act(() => control('button', 'Kecepatan 1,5×').blur());
    await userEvent.click(control('button', 'Kecepatan 1,5×'));
    await userEvent.click(screen.getByRole('menuitemradio', { name: '0,5×' }));
    expect(player.video.playbackRate).toBe(0.5);
    expect(document.activeElement).toBe(document.body);
  });

  test('the quality menu chooses the server of another quality', async () => {
    const qualities = [quality('480p', false), quality('720p', true)];
    renderPlayer(null, qualities);
    await userEvent.click(control('button', 'Kualitas 720p'));
    expect(screen.getByRole('menuitemradio', { name: '720p', checked: true })).toBeTruthy();
    await userEvent.click(screen.getByRole('menuitemradio', { name: '480p' }));
    expect(qualities[0].choose).toHaveBeenCalledTimes(1);
    expect(qualities[1].choose).not.toHaveBeenCalled();
  });

  test('full screen takes the player box and gives it back', async () => {
    let full: Element | null = null;
    const change = () => document.dispatchEvent(new Event('fullscreenchange'));
    Object.defineProperty(document, 'fullscreenElement', { configurable: true, get: () => full });
    const request = vi.fn(async () => {
      full = request.mock.contexts.at(-1) as Element;
      change();
    });
    HTMLElement.prototype.requestFullscreen = request;
    document.exitFullscreen = vi.fn(async () => {
      full = null;
      change();
    });
    renderPlayer();

    await userEvent.click(control('button', 'Layar penuh'));
    expect(request.mock.contexts).toEqual([document.querySelector('.player-box')]);
    await userEvent.click(control('button', 'Keluar dari layar penuh'));
    expect(document.exitFullscreen).toHaveBeenCalledTimes(1);
    expect(control('button', 'Layar penuh')).toBeTruthy();
  });

  test('the ? button lists the shortcuts, which also describe the box', async () => {
    renderPlayer();
    const box = document.querySelector('.player-box')!;
    const description = document.getElementById(box.getAttribute('aria-describedby')!);
    expect(description?.textContent).toBe(PLAYER_SHORTCUTS_HELP);

    const help = control('button', 'Pintasan papan ketik');
    await userEvent.click(help);
    expect(help.getAttribute('aria-expanded')).toBe('true');
    const list = document.getElementById(help.getAttribute('aria-controls')!)!;
    expect(list.textContent).toContain('Spasiputar/jeda');
    expect(list.textContent).toContain('← dan →mundur/maju 10 detik');
    await userEvent.keyboard('{Escape}');
    expect(help.getAttribute('aria-expanded')).toBe('false');

    await userEvent.click(help);
    await userEvent.click(document.body);
    expect(help.getAttribute('aria-expanded')).toBe('false');
  });

  test('rest after 3 s of playing without input, never while paused or with a menu open', () => {
    vi.useFakeTimers();
    const player = renderPlayer();
    const wrapper = document.querySelector('.video-player')!;
    const resting = () => wrapper.classList.contains('is-resting');

    act(() => void player.video.play());
    act(() => vi.advanceTimersByTime(CONTROLS_HIDE_DELAY - 1));
    expect(resting()).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(resting()).toBe(true);

    fireEvent.pointerMove(wrapper);
    expect(resting()).toBe(false);
    act(() => vi.advanceTimersByTime(CONTROLS_HIDE_DELAY));
    expect(resting()).toBe(true);

    act(() => player.video.pause());
    expect(resting()).toBe(false);
    act(() => vi.advanceTimersByTime(CONTROLS_HIDE_DELAY * 2));
    expect(resting()).toBe(false);

    act(() => void player.video.play());
    fireEvent.click(control('button', 'Kecepatan 1×'));
    act(() => vi.advanceTimersByTime(CONTROLS_HIDE_DELAY * 2));
    expect(resting()).toBe(false);
  });
});

describe('skipping an opening, ending or recap', () => {
  // The player's duration is 1440 s; an interval measured on another length within 5 s counts.
  const opening: SkipInterval = { kind: 'op', start: 60, end: 150, episodeLength: 1437 };
  const recap: SkipInterval = { kind: 'recap', start: 0, end: 30, episodeLength: 1440 };
  const skipButton = () => screen.queryByRole('button', { name: /^Lewati/ });

  test.each([
    [59.9, null],
    [60, 'Lewati intro'],
    [149.9, 'Lewati intro'],
    [150, null],
    [10, 'Lewati rekap'],
  ])('at %s s the button reads %s', (seconds, label) => {
    const player = renderPlayer(null, undefined, [recap, opening]);
    act(() => player.at(seconds));
    expect(skipButton()?.textContent ?? null).toBe(label);
  });

  test('an interval measured on a length more than 5 s off is not offered', () => {
    const player = renderPlayer(null, undefined, [{ ...opening, episodeLength: 1434 }]);
    act(() => player.at(100));
    expect(skipButton()).toBeNull();
  });

  test('the button and the S key seek to the end of the interval', async () => {
    const player = renderPlayer(null, undefined, [opening]);
    act(() => player.at(70));
    await userEvent.click(skipButton()!);
    expect(player.time()).toBe(150);
    expect(skipButton()).toBeNull();

    act(() => player.at(100));
    document.body.focus();
    await userEvent.keyboard('s');
    expect(player.time()).toBe(150);
  });

  test('automatic skipping jumps by itself, "Batal" returns, and the interval keeps its button', async () => {
    localStorage.setItem(AUTO_SKIP_KEY, '1');
    const player = renderPlayer(null, undefined, [opening, recap]);
    act(() => player.at(10));
    expect(skipButton()?.textContent).toBe('Lewati rekap');

    act(() => player.at(61));
    expect(player.time()).toBe(150);
    expect(screen.getByRole('status').textContent).toBe('Intro dilewatiBatal');
    await userEvent.click(screen.getByRole('button', { name: 'Batal' }));
    expect(player.time()).toBe(61);
    expect(screen.queryByRole('status')).toBeNull();
    act(() => player.at(62));
    expect(player.time()).toBe(62);
    expect(skipButton()?.textContent).toBe('Lewati intro');
  });

  test('the notice of an automatic skip goes after 2 s', () => {
    vi.useFakeTimers();
    localStorage.setItem(AUTO_SKIP_KEY, '1');
    const player = renderPlayer(null, undefined, [opening]);
    act(() => player.at(60));
    act(() => vi.advanceTimersByTime(1999));
    expect(screen.getByRole('status').textContent).toContain('Intro dilewati');
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('status')).toBeNull();
    expect(player.time()).toBe(150);
  });
});

describe('"Buka di pemutar lain"', () => {
  test.each([
    [[], null],
    [
      [{ id: 'vlc', name: 'VLC', readsPosition: false }],
      'Diputar di VLC dari detik ini; posisi di VLC tidak terbaca kembali, jadi tidak tersimpan.',
    ],
    [
      [
        { id: 'mpv', name: 'mpv', readsPosition: true },
        { id: 'vlc', name: 'VLC', readsPosition: false },
      ],
      'Diputar di mpv dari detik ini; posisinya tersimpan kembali di sini.',
    ],
  ])('with the players %j is described as %j', async (players, hint) => {
    vi.mocked(listExternalPlayers).mockResolvedValue(players);
    renderPlayer();
    const open = () => screen.queryByRole('button', { name: 'Buka di pemutar lain' });
    if (hint === null) {
      await act(async () => {});
      expect(open()).toBeNull();
      return;
    }
    expect(await screen.findByRole('button', { name: 'Buka di pemutar lain' })).toBeTruthy();
    expect(open()?.getAttribute('aria-describedby')).toBeTruthy();
    expect(document.getElementById(open()!.getAttribute('aria-describedby')!)?.textContent).toBe(
      hint,
    );
  });
});
