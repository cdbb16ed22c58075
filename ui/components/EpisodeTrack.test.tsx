import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import type { ProgressEntry } from '../../library/index.ts';
import { EpisodeTrack } from './EpisodeTrack.tsx';

function progress(position: number, duration: number): ProgressEntry {
  return { position, duration, updatedAt: 0 };
}

function renderTrack(props: Parameters<typeof EpisodeTrack>[0]) {
  const { container } = render(<EpisodeTrack {...props} />);
  const track = container.querySelector('.episode-track')!;
  return {
    track,
    steps: [...track.querySelectorAll('.episode-track-step:not(.is-next)')].map((step) => ({
      text: step.textContent,
      current: step.classList.contains('is-current'),
    })),
    connectors: track.querySelectorAll('.episode-track-connector').length,
    next: track.querySelector('.is-next')?.textContent ?? null,
    fill: (track.querySelector('.episode-track-fill') as HTMLElement).style.width,
  };
}

test.each([
  [7, ['5', '6', '7'], 2],
  [2, ['1', '2'], 1],
  [1, ['1'], 0],
  [null, [], 0],
])('current %s shows the steps %j with %s connectors', (current, texts, connectors) => {
  const view = renderTrack({ current, progress: null });
  expect(view.steps.map((step) => step.text)).toEqual(texts);
  expect(view.steps.map((step) => step.current)).toEqual(
    texts.map((_, i) => i === texts.length - 1),
  );
  expect(view.connectors).toBe(connectors);
});

test.each([
  [progress(300, 1440), '21%'],
  [progress(1500, 1440), '100%'],
  [progress(0, 0), '0%'],
  [null, '0%'],
])('progress %j fills %s', (entry, fill) => {
  expect(renderTrack({ current: 3, progress: entry }).fill).toBe(fill);
});

test.each([
  [4, true, '5'],
  [4, false, null],
  [null, true, null],
])('current %s with hasNext %s shows the next box %j', (current, hasNext, next) => {
  expect(renderTrack({ current, progress: null, hasNext }).next).toBe(next);
});

test('the track is hidden from assistive technology', () => {
  expect(renderTrack({ current: 1, progress: null }).track.getAttribute('aria-hidden')).toBe(
    'true',
  );
});

describe('with the paths of episodes', () => {
  const known: Record<number, string> = { 5: '/watch/ep-5', 7: '/watch/ep-7', 8: '/watch/ep-8' };
  const pathOf = vi.fn((episode: number) => known[episode] ?? null);

  test('the steps of other episodes with a path lead there; the current one and the rest do not', () => {
    render(
      <MemoryRouter>
        <EpisodeTrack current={7} progress={null} hasNext pathOf={pathOf} />
      </MemoryRouter>,
    );
    const links = screen.getAllByRole('link');
    expect(
      links.map((link) => [link.getAttribute('aria-label'), link.getAttribute('href')]),
    ).toEqual([
      ['Episode 5', '/watch/ep-5'],
      ['Episode 8', '/watch/ep-8'],
    ]);
    expect(document.querySelector('.episode-track')?.hasAttribute('aria-hidden')).toBe(false);
    expect(document.querySelector('.is-current')?.tagName).toBe('SPAN');
    expect(document.querySelector('.is-next')?.textContent).toBe('8');
  });
});
