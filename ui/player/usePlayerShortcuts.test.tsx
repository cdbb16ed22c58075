import { useRef } from 'react';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { usePlayerShortcuts } from './usePlayerShortcuts.ts';

function Screen({ onNext }: { onNext: (() => void) | null }) {
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, onNext);
  return (
    <>
      <div ref={box}>
        <video data-testid="video" />
      </div>
      <input aria-label="Cari" />
      <button type="button">Server</button>
    </>
  );
}

function renderScreen(onNext: (() => void) | null = vi.fn()) {
  render(<Screen onNext={onNext} />);
  const video = screen.getByTestId('video') as HTMLVideoElement;
  let time = 30;
  let paused = true;
  Object.defineProperties(video, {
    currentTime: { get: () => time, set: (t: number) => (time = t) },
    duration: { value: 35 },
    paused: { get: () => paused },
  });
  video.play = vi.fn(async () => void (paused = false));
  video.pause = vi.fn(() => void (paused = true));
  return { video, onNext, time: () => time };
}

test.each([
  ['{ }', { paused: false, time: 30 }],
  ['{ }{ }', { paused: true, time: 30 }],
  ['{ArrowLeft}', { paused: true, time: 20 }],
  ['{ArrowRight}', { paused: true, time: 35 }],
  ['{ArrowLeft}{ArrowLeft}{ArrowLeft}{ArrowLeft}', { paused: true, time: 0 }],
])('%s leaves the video at %j', async (keys, expected) => {
  const player = renderScreen();
  await userEvent.keyboard(keys);
  expect({ paused: player.video.paused, time: player.time() }).toEqual(expected);
});

test('N opens the next episode, also with a button focused; nothing happens while typing', async () => {
  const player = renderScreen();
  await userEvent.click(screen.getByRole('button', { name: 'Server' }));
  await userEvent.keyboard('n');
  expect(player.onNext).toHaveBeenCalledTimes(1);

  await userEvent.click(screen.getByRole('textbox', { name: 'Cari' }));
  await userEvent.keyboard('n {ArrowRight}');
  expect(player.onNext).toHaveBeenCalledTimes(1);
  expect({ paused: player.video.paused, time: player.time() }).toEqual({ paused: true, time: 30 });
  expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('n ');
});
