import { fireEvent, render } from '@testing-library/react';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { commitLibrary, currentLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { PROGRESS_SAVE_INTERVAL, VideoPlayer } from './VideoPlayer.tsx';

const KEY = 'ksatria-episode-12';

function renderPlayer(nextEpisodeId: string | null = null) {
  const onError = vi.fn();
  const router = createMemoryRouter(
    [
      {
        path: '/watch/:id',
        element: (
          <VideoPlayer
            src="https://filedon.test/v.mp4"
            progressKey={KEY}
            nextEpisodeId={nextEpisodeId}
            onError={onError}
          />
        ),
      },
    ],
    { initialEntries: [`/watch/${KEY}`] },
  );
  const { container } = render(<RouterProvider router={router} />);
  const video = container.querySelector('video')!;
  // The media element's clock, as the test sets it.
  let time = 0;
  Object.defineProperty(video, 'currentTime', { get: () => time, set: (t) => (time = t) });
  Object.defineProperty(video, 'duration', { value: 1440 });
  const at = (seconds: number) => {
    time = seconds;
    fireEvent.timeUpdate(video);
  };
  return { video, router, onError, at, time: () => time };
}

const saved = () => currentLibrary().progress[KEY];

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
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
