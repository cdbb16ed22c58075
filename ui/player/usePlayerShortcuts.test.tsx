import { useRef } from 'react';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { usePlayerShortcuts } from './usePlayerShortcuts.ts';

/**
 * A player box holding the video (focusable here, standing for anything in the box that is no
 * control) and a retry, beside the controls of a watch screen: a field, a server chip, a link, a
 * quality radio group, a menu and, when `dialog` is set, the open marking dialog.
 */
function Screen({
  onNext,
  onPress,
  dialog,
}: {
  onNext: (() => void) | null;
  onPress: (name: string) => void;
  dialog: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, onNext);
  const pressable = (name: string, role?: string) => (
    <button type="button" role={role} onClick={() => onPress(name)}>
      {name}
    </button>
  );
  return (
    <>
      <div ref={box}>
        <video data-testid="video" tabIndex={0} />
        {pressable('Coba lagi')}
      </div>
      <input aria-label="Cari" />
      {pressable('Server')}
      <a href="#episode-2">Episode 2</a>
      <input type="radio" name="quality" aria-label="480p" defaultChecked />
      <input type="radio" name="quality" aria-label="720p" />
      <div role="menu">{pressable('Salin', 'menuitem')}</div>
      {dialog ? (
        <dialog open aria-label="Menu Episode 3">
          {pressable('Batal')}
        </dialog>
      ) : null}
    </>
  );
}

function renderScreen(dialog = false) {
  const onNext = vi.fn();
  const onPress = vi.fn();
  render(<Screen onNext={onNext} onPress={onPress} dialog={dialog} />);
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
  const prevented: string[] = [];
  const notePrevented = (event: KeyboardEvent) => {
    if (event.defaultPrevented) prevented.push(event.key);
  };
  window.addEventListener('keydown', notePrevented);
  onTestFinished(() => window.removeEventListener('keydown', notePrevented));
  return { video, onNext, onPress, prevented, state: () => ({ paused, time }) };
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
  expect(player.state()).toEqual(expected);
});

test('with focus on the video inside the box the keys act, and the video does not act again', async () => {
  const player = renderScreen();
  await userEvent.click(player.video);
  await userEvent.keyboard('{ArrowLeft}{ }n');
  expect(player.state()).toEqual({ paused: false, time: 20 });
  expect(player.onNext).toHaveBeenCalledTimes(1);
  expect(player.prevented).toEqual(['ArrowLeft', ' ', 'n']);
});

describe('a focused control keeps its keys', () => {
  const button = (name: string) => () => screen.getByRole('button', { name });
  type OwnCase = [
    where: string,
    focus: () => HTMLElement,
    keys: string,
    own: (player: ReturnType<typeof renderScreen>) => void,
  ];
  test.each<OwnCase>([
    [
      'a server chip',
      button('Server'),
      '{ }n{ArrowRight}',
      (p) => expect(p.onPress).toHaveBeenCalledWith('Server'),
    ],
    [
      'the retry inside the box',
      button('Coba lagi'),
      '{ }n{ArrowRight}',
      (p) => expect(p.onPress).toHaveBeenCalledWith('Coba lagi'),
    ],
    [
      'a menu item',
      () => screen.getByRole('menuitem'),
      '{ }n{ArrowRight}',
      (p) => expect(p.onPress).toHaveBeenCalledWith('Salin'),
    ],
    [
      'a link',
      () => screen.getByRole('link'),
      '{ }n{ArrowRight}{Enter}',
      () => expect(window.location.hash).toBe('#episode-2'),
    ],
    [
      'a radio',
      () => screen.getByRole('radio', { name: '480p' }),
      'n{ }{ArrowRight}',
      () =>
        expect((screen.getByRole('radio', { name: '720p' }) as HTMLInputElement).checked).toBe(
          true,
        ),
    ],
    [
      'a text field',
      () => screen.getByRole('textbox'),
      'n {ArrowRight}',
      () => expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('n '),
    ],
  ])('%s: the player does nothing and the element does its own', async (_, focus, keys, own) => {
    const player = renderScreen();
    focus().focus();
    await userEvent.keyboard(keys);
    expect(player.state()).toEqual({ paused: true, time: 30 });
    expect(player.onNext).not.toHaveBeenCalled();
    expect(player.prevented).toEqual([]);
    own(player);
  });

  test.each([
    ['on its button', true],
    ['with focus left on the page', false],
  ])('an open dialog takes the keys %s', async (_, onButton) => {
    const player = renderScreen(true);
    if (onButton) screen.getByRole('button', { name: 'Batal' }).focus();
    await userEvent.keyboard('n{ArrowRight}{ }');
    expect(player.state()).toEqual({ paused: true, time: 30 });
    expect(player.onNext).not.toHaveBeenCalled();
    expect(player.onPress.mock.calls).toEqual(onButton ? [['Batal']] : []);
  });
});
