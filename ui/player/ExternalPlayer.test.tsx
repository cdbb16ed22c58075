import { createRef } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import type { ExternalPlayerReading } from '../../bridge/externalPlayer.ts';
import { commitLibrary, currentLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { PlayerBox } from './PlayerBox.tsx';
import { resumePosition } from './resumePosition.ts';
import { VideoPlayer } from './VideoPlayer.tsx';

const heard = vi.hoisted(() => ({ reading: (_: ExternalPlayerReading) => {} }));

vi.mock('../../bridge/events.ts', () => ({
  listen: vi.fn(async (_event: string, callback: (reading: ExternalPlayerReading) => void) => {
    heard.reading = callback;
    return () => undefined;
  }),
}));

vi.mock('../../bridge/externalPlayer.ts', () => ({
  EXTERNAL_PLAYER_EVENT: 'external-player',
  listExternalPlayers: vi.fn(async () => [{ id: 'mpv', name: 'mpv', readsPosition: true }]),
  openInExternalPlayer: vi.fn(async () => ({ session: 7 })),
  stopExternalPlayer: vi.fn(),
}));

const KEY = 'ksatria-episode-12';

function renderPlayer() {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter>
        <PlayerBox ref={createRef<HTMLDivElement>()}>
          <VideoPlayer
            src="https://filedon.test/v.mp4"
            progressKey={KEY}
            nextEpisodeId={null}
            onError={() => undefined}
          />
        </PlayerBox>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const reading = (over: Partial<ExternalPlayerReading>): ExternalPlayerReading => ({
  session: 7,
  ended: false,
  position: null,
  duration: null,
  ...over,
});

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
});

describe('a player opened outside the window', () => {
  it('keeps saving the place for its episode after the screen is left, and the end', async () => {
    const first = renderPlayer();
    await userEvent.click(await screen.findByRole('button', { name: 'Buka di pemutar lain' }));
    expect(await screen.findByText('Sedang diputar di mpv')).toBeTruthy();
    first.unmount();

    act(() => {
      heard.reading(reading({ session: 8, position: 300, duration: 1440 }));
      heard.reading(reading({ position: 600, duration: 1440 }));
    });
    expect(currentLibrary().progress[KEY]).toMatchObject({ position: 600, duration: 1440 });
    expect(resumePosition(currentLibrary().progress[KEY])).toBe(600);

    renderPlayer();
    expect(await screen.findByText('Sedang diputar di mpv')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Kembali ke sini' })).toBeTruthy();
  });

  it('saves the last second at the end with no screen open, which counts as finished', async () => {
    const first = renderPlayer();
    await userEvent.click(await screen.findByRole('button', { name: 'Buka di pemutar lain' }));
    await screen.findByText('Sedang diputar di mpv');
    first.unmount();

    act(() => heard.reading(reading({ ended: true, position: 1425, duration: 1440 })));
    expect(currentLibrary().progress[KEY]).toMatchObject({ position: 1425, duration: 1440 });
    expect(resumePosition(currentLibrary().progress[KEY])).toBeNull();

    act(() => heard.reading(reading({ position: 20, duration: 1440 })));
    expect(currentLibrary().progress[KEY]?.position).toBe(1425);
    renderPlayer();
    expect(await screen.findByRole('button', { name: 'Buka di pemutar lain' })).toBeTruthy();
    expect(screen.queryByText('Sedang diputar di mpv')).toBeNull();
  });
});
