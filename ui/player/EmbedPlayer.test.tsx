import { useRef } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { SLOW_LOAD_MS } from '../components/QueryStates.tsx';
import { EmbedPlayer } from './EmbedPlayer.tsx';
import { PlayerBox } from './PlayerBox.tsx';

const HINT = 'Pemutar tidak tampil? Coba server lain.';

function Box() {
  const box = useRef<HTMLDivElement>(null);
  return (
    <PlayerBox ref={box}>
      <EmbedPlayer src="https://player.test/e/1" title="Ksatria Episode 12" />
    </PlayerBox>
  );
}

function renderEmbed() {
  render(<Box />);
  return {
    frame: screen.getByTitle('Pemutar Ksatria Episode 12'),
    loading: () => screen.queryByRole('status'),
    hint: () => screen.queryByText(HINT),
  };
}

afterEach(() => vi.useRealTimers());

test('says it is loading until the frame loads, then points under the box to the other servers', () => {
  const embed = renderEmbed();
  expect(embed.loading()?.textContent).toBe('Memuat pemutar…');
  expect(embed.hint()).toBeNull();

  fireEvent.load(embed.frame);
  expect(embed.loading()).toBeNull();
  const hint = embed.hint()!;
  expect(hint.closest('.player-box')).toBeNull();
  expect(hint.closest('.player-note')?.previousElementSibling).toBe(
    document.querySelector('.player-box'),
  );
});

test('a frame that does not load points to the other servers once loading is slow', () => {
  vi.useFakeTimers();
  const embed = renderEmbed();
  act(() => vi.advanceTimersByTime(SLOW_LOAD_MS - 1));
  expect(embed.hint()).toBeNull();
  act(() => vi.advanceTimersByTime(1));
  expect(embed.hint()).toBeTruthy();
  expect(embed.loading()?.textContent).toBe('Memuat pemutar…');
});
