import { act, render } from '@testing-library/react';
import { RouterProvider, createMemoryRouter, useLocation } from 'react-router';
import { fakeHost } from '../../bridge/testing/fakeHost.ts';
import { isAppPath, usePathOpener } from './pathOpener.ts';

test.each<[unknown, boolean]>([
  ['/anime/one-piece', true],
  ['/manga/solo_leveling', true],
  ['/watch/ep-1.2:x', true],
  ['/ANIME/One-Piece', true],
  ['/', true],
  ['//evil.example/anime/x', false],
  ['https://evil.example/anime/x', false],
  ['/anime/x?tab=1', false],
  ['/anime/one piece', false],
  ['/anime/%2e%2e', false],
  ['/anime/x#top', false],
  ['/anime/é', false],
  ['anime/x', false],
  ['', false],
  [42, false],
  [null, false],
  [['/anime/x'], false],
])('isAppPath(%j) is %s', (path, accepted) => {
  expect(isAppPath(path)).toBe(accepted);
});

type OpenPath = (path: unknown) => boolean;

const page = window as unknown as { __sorOpenPath?: OpenPath };

function Opener() {
  usePathOpener();
  return <p>{useLocation().pathname}</p>;
}

function renderOpener() {
  const host = fakeHost({
    'event.listen': () => ({ json: 7 }),
    'event.unlisten': () => ({ json: null }),
  });
  const router = createMemoryRouter([{ path: '*', element: <Opener /> }], {
    initialEntries: ['/favorites'],
  });
  const view = render(<RouterProvider router={router} />);
  return { host, router, view };
}

afterEach(() => vi.unstubAllGlobals());

test('the host event and the page function open app paths as new entries, and only those', async () => {
  const { host, router } = renderOpener();
  await act(async () => undefined);
  expect(host.sent[0]).toEqual({ command: 'event.listen', args: { event: 'open-path' } });

  act(() => host.emit('open-path', '/anime/one-piece'));
  expect(router.state.location.pathname).toBe('/anime/one-piece');
  for (const payload of ['//evil.example', '/anime/x?y', 3]) {
    act(() => host.emit('open-path', payload));
  }
  expect(router.state.location.pathname).toBe('/anime/one-piece');

  const answers: boolean[] = [];
  act(() => {
    answers.push(page.__sorOpenPath!('https://evil.example'), page.__sorOpenPath!('/manga/solo'));
  });
  expect(answers).toEqual([false, true]);
  expect(router.state.location.pathname).toBe('/manga/solo');

  await act(() => router.navigate(-1));
  await act(() => router.navigate(-1));
  expect(router.state.location.pathname).toBe('/favorites');
});

test('when the frame goes away the function is removed and the listener released', async () => {
  const { host, router, view } = renderOpener();
  await act(async () => undefined);
  view.unmount();
  expect(page.__sorOpenPath).toBeUndefined();
  expect(host.commands()).toEqual(['event.listen', 'event.unlisten']);
  host.emit('open-path', '/anime/x');
  expect(router.state.location.pathname).toBe('/favorites');
});

test('a frame that goes away before the host answered still releases its listener', async () => {
  const { host, view } = renderOpener();
  view.unmount();
  await act(async () => undefined);
  expect(host.commands()).toEqual(['event.listen', 'event.unlisten']);
});
