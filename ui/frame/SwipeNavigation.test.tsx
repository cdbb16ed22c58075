import { renderApp, stubFrameEnvironment, touch, type Point } from '../testing/frame.tsx';

const WIDTH = window.innerWidth;

/** A one-finger swipe from `from` to `to` that takes `ms` milliseconds. */
function swipe(target: Element, from: Point, to: Point, ms = 200) {
  touch(target, 'touchstart', { touches: [from], time: 1000 });
  touch(target, 'touchmove', { touches: [to] });
  touch(target, 'touchend', { touches: [], changed: [to], time: 1000 + ms });
}

const LEFT = { from: { x: 500, y: 300 }, to: { x: 400, y: 310 } };
const RIGHT = { from: { x: 400, y: 300 }, to: { x: 500, y: 290 } };

function content(main: HTMLElement) {
  return main.querySelector('.app-content') as HTMLElement;
}

beforeEach(() => stubFrameEnvironment({ narrow: true }));
afterEach(() => vi.unstubAllGlobals());

describe('a swipe between main tabs', () => {
  test.each([
    ['/schedule', LEFT, '/history', 'next', 'page-from-right'],
    ['/history', RIGHT, '/schedule', 'previous', 'page-from-left'],
    ['/', LEFT, '/manga', 'next', 'page-from-right'],
    ['/history?tab=komik', LEFT, '/favorites', 'next', 'page-from-right'],
  ])('on %s opens the neighbouring tab', (start, { from, to }, end, swipeState, animation) => {
    const app = renderApp([start]);
    swipe(content(app.main), from, to);
    expect(app.router.state.location.pathname).toBe(end);
    expect(app.router.state.location.state).toEqual({ swipe: swipeState });
    expect(app.router.state.historyAction).toBe('PUSH');
    expect(content(app.main).className).toBe(`app-content ${animation}`);
  });

  test.each([
    ['/favorites', LEFT],
    ['/', RIGHT],
    ['/anime/ksatria-bulan-perak', LEFT],
    ['/settings', RIGHT],
  ])('does nothing on %s', (start, { from, to }) => {
    const app = renderApp([start]);
    const before = app.router.state.location;
    swipe(content(app.main), from, to);
    expect(app.router.state.location).toBe(before);
  });
});

describe('a gesture that is not a swipe', () => {
  test.each([
    ['starts within 24 px of the left edge', { x: 24, y: 300 }, { x: 124, y: 300 }, 200],
    [
      'starts within 24 px of the right edge',
      { x: WIDTH - 24, y: 300 },
      { x: WIDTH - 124, y: 300 },
      200,
    ],
    ['takes 700 ms', LEFT.from, LEFT.to, 700],
    ['is shorter than 70 px', { x: 500, y: 300 }, { x: 431, y: 300 }, 200],
    ['is too steep', { x: 500, y: 300 }, { x: 400, y: 351 }, 200],
  ])('%s does not navigate', (_case, from, to, ms) => {
    const app = renderApp(['/history']);
    swipe(content(app.main), from, to, ms);
    expect(app.router.state.location.pathname).toBe('/history');
  });

  test('the limits themselves still count: 699 ms, 70 px, and exactly twice as wide as steep', () => {
    const app = renderApp(['/history']);
    swipe(content(app.main), { x: 500, y: 300 }, { x: 430, y: 335 }, 699);
    expect(app.router.state.location.pathname).toBe('/favorites');
  });

  test('a window wider than 767 px does not navigate', () => {
    stubFrameEnvironment({ narrow: false });
    const app = renderApp(['/history']);
    swipe(content(app.main), LEFT.from, LEFT.to);
    expect(app.router.state.location.pathname).toBe('/history');
  });

  test('two fingers at the start, or a second finger later, cancel the swipe', () => {
    const app = renderApp(['/history']);
    const target = content(app.main);
    touch(target, 'touchstart', { touches: [LEFT.from, { x: 600, y: 300 }], time: 1000 });
    touch(target, 'touchend', { changed: [LEFT.to], time: 1100 });
    touch(target, 'touchstart', { touches: [LEFT.from], time: 2000 });
    touch(target, 'touchmove', { touches: [LEFT.to, { x: 600, y: 300 }] });
    touch(target, 'touchend', { changed: [LEFT.to], time: 2100 });
    expect(app.router.state.location.pathname).toBe('/history');
  });
});

describe('elements that take horizontal drags themselves', () => {
  function place(main: HTMLElement, markup: string): HTMLElement {
    const holder = document.createElement('div');
    holder.innerHTML = markup;
    content(main).append(holder);
    return holder.querySelector('[data-touch]') as HTMLElement;
  }

  function overflowing(element: HTMLElement, scrollWidth: number) {
    Object.defineProperty(element, 'scrollWidth', { value: scrollWidth });
    Object.defineProperty(element, 'clientWidth', { value: 300 });
  }

  test.each([
    ['a text field', '<input data-touch />'],
    ['a video', '<video data-touch></video>'],
    ['an embedded player', '<iframe data-touch></iframe>'],
    ['something inside a dialog', '<dialog open><button data-touch>x</button></dialog>'],
  ])('%s keeps the swipe to itself', (_case, markup) => {
    const app = renderApp(['/history']);
    swipe(place(app.main, markup), LEFT.from, LEFT.to);
    expect(app.router.state.location.pathname).toBe('/history');
  });

  test('a chip row that really overflows keeps the swipe; one that fits does not', () => {
    const app = renderApp(['/history']);
    const markup = '<ul style="overflow-x: auto"><li><a data-touch>Action</a></li></ul>';
    const chip = place(app.main, markup);
    overflowing(chip.closest('ul')!, 900);
    swipe(chip, LEFT.from, LEFT.to);
    expect(app.router.state.location.pathname).toBe('/history');

    const fitting = place(app.main, markup);
    overflowing(fitting.closest('ul')!, 300);
    swipe(fitting, LEFT.from, LEFT.to);
    expect(app.router.state.location.pathname).toBe('/favorites');
  });
});
