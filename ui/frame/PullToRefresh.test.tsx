import { useQuery } from '@tanstack/react-query';
import { act, screen } from '@testing-library/react';
import { queryKeys } from '../../engine/queryKeys.ts';
import { BACKGROUND_OBSERVER } from '../../services/backgroundQuery.ts';
import { frameRoutes } from './routes.tsx';
import { renderApp, stubFrameEnvironment, touch } from '../testing/frame.tsx';

/** A screen's query, and one that only a background service reads beside it. */
function Screen({ load, watch }: { load: () => Promise<string>; watch: () => Promise<string> }) {
  const query = useQuery({ queryKey: queryKeys.home(), queryFn: load });
  useQuery({ queryKey: queryKeys.schedule(), queryFn: watch, ...BACKGROUND_OBSERVER });
  return <p>{query.data ?? 'memuat'}</p>;
}

async function renderScreen(load = vi.fn(async () => 'isi')) {
  const watch = vi.fn(async () => 'latar');
  const app = renderApp(
    ['/'],
    frameRoutes([{ index: true, element: <Screen load={load} watch={watch} /> }]),
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(load).toHaveBeenCalledTimes(1);
  return { ...app, load, watch };
}

function badge(main: HTMLElement) {
  return main.querySelector('.pull-badge') as HTMLElement;
}

function pull(main: HTMLElement, moves: { x?: number; y: number }[]) {
  touch(main, 'touchstart', { touches: [{ x: 200, y: 100 }] });
  for (const { x = 200, y } of moves) touch(main, 'touchmove', { touches: [{ x, y: 100 + y }] });
}

function release(main: HTMLElement) {
  touch(main, 'touchend', { changed: [{ x: 200, y: 300 }] });
}

beforeEach(() => {
  stubFrameEnvironment();
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

test('the badge follows half the finger, up to 96 px, turning as it comes', async () => {
  const { main } = await renderScreen();
  pull(main, [{ y: 100 }]);
  expect(badge(main).style.transform).toBe('translateY(6px)');
  expect(badge(main).style.opacity).toBe(String(50 / 64));
  expect((badge(main).firstChild as HTMLElement).style.transform).toBe('rotate(200deg)');
  expect(badge(main).getAttribute('aria-hidden')).toBe('true');
  pull(main, [{ y: 400 }]);
  expect(badge(main).style.transform).toBe('translateY(52px)');
  expect(badge(main).style.opacity).toBe('1');
});

test('a pull short of 64 px springs back without refetching', async () => {
  const { main, load } = await renderScreen();
  pull(main, [{ y: 127 }]);
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(load).toHaveBeenCalledTimes(1);
  expect(badge(main).style.transform).toBe('translateY(-44px)');
  expect(screen.queryByRole('status')).toBeNull();
});

test('a full pull refetches the shown queries, not a background one, and spins for at least 600 ms', async () => {
  const { main, load, watch } = await renderScreen();
  pull(main, [{ y: 128 }]);
  release(main);
  expect(screen.getByRole('status', { name: 'Menyegarkan' })).toBeTruthy();
  expect(badge(main).style.transform).toBe('translateY(20px)');
  await act(() => vi.advanceTimersByTimeAsync(599));
  expect(load).toHaveBeenCalledTimes(2);
  expect(watch).toHaveBeenCalledTimes(1);
  expect(screen.getByRole('status', { name: 'Menyegarkan' })).toBeTruthy();

  pull(main, [{ y: 200 }]);
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(screen.queryByRole('status')).toBeNull();
  expect(load).toHaveBeenCalledTimes(2);
  expect(badge(main).style.transform).toBe('translateY(-44px)');
});

test('a refetch slower than 600 ms, failing in the end, holds the spinner until it settles', async () => {
  let fail!: (error: Error) => void;
  const load = vi
    .fn<() => Promise<string>>()
    .mockResolvedValueOnce('isi')
    .mockImplementationOnce(() => new Promise((_, reject) => (fail = reject)));
  const { main } = await renderScreen(load);
  pull(main, [{ y: 200 }]);
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(2000));
  expect(screen.getByRole('status', { name: 'Menyegarkan' })).toBeTruthy();
  await act(async () => fail(new Error('Gagal terhubung ke server.')));
  expect(screen.queryByRole('status')).toBeNull();
});

test.each([
  ['moves up first', [{ y: -10 }, { y: 200 }]],
  ['moves more sideways than down', [{ x: 260, y: 40 }, { y: 200 }]],
  ['stays put', [{ y: 0 }, { y: 200 }]],
])('a pull that %s is dropped', async (_case, moves) => {
  const { main, load } = await renderScreen();
  pull(main, moves);
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(load).toHaveBeenCalledTimes(1);
});

test('no pull starts below the top of the scroll area, or with two fingers', async () => {
  const { main, load } = await renderScreen();
  main.scrollTop = 10;
  pull(main, [{ y: 200 }]);
  release(main);
  main.scrollTop = 0;
  touch(main, 'touchstart', {
    touches: [
      { x: 200, y: 100 },
      { x: 300, y: 100 },
    ],
  });
  touch(main, 'touchmove', { touches: [{ x: 200, y: 300 }] });
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(load).toHaveBeenCalledTimes(1);
});

test('a cancelled touch ends the pull', async () => {
  const { main, load } = await renderScreen();
  pull(main, [{ y: 200 }]);
  touch(main, 'touchcancel', { changed: [{ x: 200, y: 300 }] });
  release(main);
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(load).toHaveBeenCalledTimes(1);
  expect(badge(main).style.transform).toBe('translateY(-44px)');
});
