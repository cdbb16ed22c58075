import { fireEvent } from '@testing-library/react';
import { frameRoutes } from './routes.tsx';
import { OWNS_SCROLL } from './ScrollRestoration.tsx';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

/**
 * Gives the scroll area a content height, as a browser would: offsets are clamped to it, so a
 * list that has not arrived yet cannot be scrolled into.
 */
function withContent(main: HTMLElement) {
  const area = { height: 5000, offset: 0, writes: [] as number[] };
  Object.defineProperty(main, 'scrollTop', {
    configurable: true,
    get: () => area.offset,
    set: (value: number) => {
      area.writes.push(value);
      area.offset = Math.max(0, Math.min(value, area.height));
    },
  });
  return area;
}

function scrollTo(main: HTMLElement, offset: number) {
  main.scrollTop = offset;
  fireEvent.scroll(main);
}

beforeEach(() => {
  stubFrameEnvironment();
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

test('a new page starts at the top; back and forward return to where each entry was left', async () => {
  const { main, navigate } = renderApp(['/history']);
  const area = withContent(main);
  scrollTo(main, 800);

  await navigate('/anime/ksatria-bulan-perak');
  expect(main.scrollTop).toBe(0);
  scrollTo(main, 300);

  await navigate(-1);
  expect(main.scrollTop).toBe(800);
  await navigate(1);
  expect(main.scrollTop).toBe(300);
  expect(area.writes.at(-1)).toBe(300);
});

test('changing only the query string keeps the offset', async () => {
  const { main, navigate } = renderApp(['/']);
  withContent(main);
  scrollTo(main, 640);
  await navigate('/?q=pedang');
  expect(main.scrollTop).toBe(640);
  await navigate('/?q=pedang&page=2');
  expect(main.scrollTop).toBe(640);
});

/**
 * Leaves a long list scrolled to 2400 px for a detail page, then goes back while the list has not
 * arrived yet (no content to scroll into).
 */
async function backToLateList() {
  const app = renderApp(['/history']);
  const area = withContent(app.main);
  scrollTo(app.main, 2400);
  await app.navigate('/anime/ksatria-bulan-perak');
  area.height = 0;
  area.writes = [];
  await app.navigate(-1);
  return { ...app, area };
}

test('a list that arrives a few frames late is still scrolled back to', async () => {
  const { main, area } = await backToLateList();
  expect(main.scrollTop).toBe(0);
  vi.advanceTimersToNextFrame();
  vi.advanceTimersToNextFrame();
  expect(main.scrollTop).toBe(0);
  area.height = 5000;
  vi.advanceTimersToNextFrame();
  expect(main.scrollTop).toBe(2400);
});

test('content that never arrives is retried on 60 frames, then left alone', async () => {
  const { area } = await backToLateList();
  for (let frame = 0; frame < 100; frame++) vi.advanceTimersToNextFrame();
  expect(area.writes).toEqual(Array(61).fill(2400));
});

test('moving on to another entry stops the retries of the previous one', async () => {
  const { main, area, navigate } = await backToLateList();
  vi.advanceTimersToNextFrame();
  await navigate('/favorites');
  area.writes = [];
  area.height = 5000;
  for (let frame = 0; frame < 10; frame++) vi.advanceTimersToNextFrame();
  expect(area.writes).toEqual([]);
  expect(main.scrollTop).toBe(0);
});

test('a screen that places the scroll area itself is neither restored nor reset on the way in', async () => {
  const routes = frameRoutes([
    { path: 'history', element: <p>Riwayat</p> },
    { path: 'read/:chapterId', element: <p>Chapter</p>, handle: OWNS_SCROLL },
  ]);
  const { main, navigate } = renderApp(['/history'], routes);
  const area = withContent(main);
  scrollTo(main, 2400);
  await navigate('/read/bab-1');
  expect(area.writes).toEqual([2400]);
  scrollTo(main, 900);

  await navigate('/history');
  await navigate(-1);
  area.writes = [];
  for (let frame = 0; frame < 5; frame++) vi.advanceTimersToNextFrame();
  expect(area.writes).toEqual([]);

  await navigate(-1);
  expect(main.scrollTop).toBe(2400);
});
