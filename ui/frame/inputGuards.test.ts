import { allowPageZoom, installInputGuards } from './inputGuards.ts';

const ZOOMABLE = 'width=device-width, initial-scale=1.0, viewport-fit=cover';
const LOCKED = `${ZOOMABLE}, maximum-scale=1, user-scalable=no`;

let viewport: HTMLMetaElement;

beforeAll(() => {
  viewport = document.createElement('meta');
  viewport.name = 'viewport';
  viewport.content = ZOOMABLE;
  document.head.append(viewport);
  installInputGuards();
});

afterEach(() => {
  document.body.replaceChildren();
  window.getSelection()?.removeAllRanges();
});

function dispatched<E extends Event>(target: EventTarget, event: E): E {
  target.dispatchEvent(event);
  return event;
}

test('the page starts locked; the reader unlocks pinch zoom and locks it again on leaving', () => {
  expect(viewport.content).toBe(LOCKED);
  const lock = allowPageZoom();
  expect(viewport.content).toBe(ZOOMABLE);
  lock();
  expect(viewport.content).toBe(LOCKED);
});

describe('keys', () => {
  type KeyCase = [key: string, modifiers: KeyboardEventInit, cancelled: boolean];
  test.each<KeyCase>([
    ['F5', {}, true],
    ['F3', {}, true],
    ['F7', {}, true],
    ['F11', {}, false],
    ['r', {}, false],
    ['r', { ctrlKey: true }, true],
    ['R', { ctrlKey: true, shiftKey: true }, true],
    ['r', { metaKey: true }, true],
    ...['p', 'f', 'g', 'u', 's', 'j', '=', '+', '-', '0'].map((key): KeyCase => [
      key,
      { ctrlKey: true },
      true,
    ]),
    ['a', { ctrlKey: true }, false],
    ['c', { ctrlKey: true }, false],
    ['1', { ctrlKey: true }, false],
  ])('%s with %j is cancelled: %s', (key, modifiers, cancelled) => {
    const event = dispatched(
      document.body,
      new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers }),
    );
    expect(event.defaultPrevented).toBe(cancelled);
  });

  test('text fields are not exempt', () => {
    const field = document.body.appendChild(document.createElement('input'));
    const event = dispatched(
      field,
      new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true }),
    );
    expect(event.defaultPrevented).toBe(true);
  });
});

describe('the context menu', () => {
  const menuOn = (target: Element) =>
    dispatched(target, new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))
      .defaultPrevented;

  test.each([
    ['<div><span data-target>Judul</span></div>', true],
    ['<input type="search" data-target />', false],
    ['<input data-target />', false],
    ['<textarea data-target></textarea>', false],
    ['<input type="checkbox" data-target />', true],
    ['<button data-target>Cari</button>', true],
  ])('on %s is cancelled: %s', (markup, cancelled) => {
    document.body.innerHTML = markup;
    expect(menuOn(document.querySelector('[data-target]')!)).toBe(cancelled);
  });

  test('opens over selected text', () => {
    document.body.innerHTML = '<p>Sinopsis yang panjang</p>';
    const paragraph = document.querySelector('p')!;
    expect(menuOn(paragraph)).toBe(true);
    window.getSelection()!.selectAllChildren(paragraph);
    expect(menuOn(paragraph)).toBe(false);
  });
});

test.each([
  [{ ctrlKey: true }, true],
  [{}, false],
])('a wheel turn with %j is cancelled: %s', (modifiers, cancelled) => {
  const event = dispatched(
    document.body,
    new WheelEvent('wheel', { deltaY: 100, bubbles: true, cancelable: true, ...modifiers }),
  );
  expect(event.defaultPrevented).toBe(cancelled);
});
