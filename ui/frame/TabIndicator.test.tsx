import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

// The bar is 500 px wide: each of the five tabs is 100 px, and the 46 px ball sits centred.
const AT_REST = (tab: number) => `translate(${tab * 100 + 27}px, 0px) scale(1, 1)`;
const GONE = (tab: number) => `translate(${tab * 100 + 27}px, 0px) scale(0, 0)`;

function ball(container: HTMLElement) {
  return (container.querySelector('.tab-indicator-ball') as HTMLElement).style.transform;
}

function bump(container: HTMLElement) {
  return container.querySelector('.tab-indicator-outline')!.getAttribute('d');
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

test('the ball starts at the current tab, or hidden where no tab is current', () => {
  stubFrameEnvironment();
  expect(ball(renderApp(['/schedule']).container)).toBe(AT_REST(2));
  expect(ball(renderApp(['/settings']).container)).toBe(GONE(0));
});

test('the spring carries the ball to the new tab over animation frames, then stops', async () => {
  stubFrameEnvironment();
  const { container, navigate } = renderApp(['/']);
  await navigate('/history');
  expect(ball(container)).toBe(AT_REST(0));
  vi.advanceTimersToNextFrame();
  vi.advanceTimersToNextFrame();
  expect(ball(container)).not.toBe(AT_REST(0));
  expect(ball(container)).not.toBe(AT_REST(3));
  for (let frame = 0; frame < 120; frame++) vi.advanceTimersToNextFrame();
  expect(ball(container)).toBe(AT_REST(3));
  expect(bump(container)).toContain(' 350 0C');
  expect(vi.getTimerCount()).toBe(0);
});

test('on settings the bump flattens and the ball shrinks away; a tab grows them back', async () => {
  stubFrameEnvironment();
  const { container, navigate } = renderApp(['/favorites']);
  await navigate('/settings');
  for (let frame = 0; frame < 120; frame++) vi.advanceTimersToNextFrame();
  expect(ball(container)).toBe(GONE(4));
  expect(bump(container)).toBe(
    'M0 24L391 24C420.5 24 423.78 24 450 24C476.22 24 479.5 24 509 24L500 24',
  );
  await navigate('/manga');
  for (let frame = 0; frame < 120; frame++) vi.advanceTimersToNextFrame();
  expect(ball(container)).toBe(AT_REST(1));
});

test('while a wide window hides the bar, a tab change draws no frame', async () => {
  stubFrameEnvironment({ narrow: false, width: 0 });
  const { container, navigate } = renderApp(['/']);
  await navigate('/history');
  expect(vi.getTimerCount()).toBe(0);
  expect(ball(container)).toBe('translate(-23px, 0px) scale(1, 1)');
});

test('with reduced motion the indicator jumps at once', async () => {
  stubFrameEnvironment({ reducedMotion: true });
  const { container, navigate } = renderApp(['/']);
  await navigate('/favorites');
  expect(ball(container)).toBe(AT_REST(4));
  await navigate('/settings');
  expect(ball(container)).toBe(GONE(4));
  expect(vi.getTimerCount()).toBe(0);
});
