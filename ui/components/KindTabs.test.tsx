import { useState } from 'react';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { KindTabs, useKindTab } from './KindTabs.tsx';

function LibraryScreen() {
  const [kind, setKind] = useKindTab();
  const [switches, setSwitches] = useState(0);
  return (
    <>
      <KindTabs
        value={kind}
        onChange={(next) => {
          setKind(next);
          setSwitches((n) => n + 1);
        }}
        badges={{ anime: 0, komik: 3 }}
      />
      <p>Jenis sekarang: {kind}</p>
      <p>Pergantian: {switches}</p>
    </>
  );
}

function renderAt(entries: string[]) {
  const router = createMemoryRouter(
    [
      { path: '/history', element: <LibraryScreen /> },
      { path: '*', element: <p>Lain</p> },
    ],
    { initialEntries: entries, initialIndex: entries.length - 1 },
  );
  render(<RouterProvider router={router} />);
  return router;
}

const chip = (name: string) =>
  within(screen.getByRole('group', { name: 'Jenis' })).getByRole('button', { name });

test.each([
  ['/history?tab=komik', 'komik'],
  ['/history?tab=anime', 'anime'],
  ['/history?tab=manga', 'anime'],
  ['/history', 'anime'],
])('%s shows the %s tab pressed', (path, kind) => {
  renderAt([path]);
  expect(screen.getByText(`Jenis sekarang: ${kind}`)).toBeTruthy();
  const pressed = screen.getAllByRole('button', { pressed: true });
  expect(pressed.map((button) => button.textContent)).toEqual([
    kind === 'komik' ? 'Komik3' : 'Anime',
  ]);
});

test('a badge shows beside a kind only when its number is not zero', () => {
  renderAt(['/history']);
  expect(chip('Anime').querySelector('.kind-tabs-badge')).toBeNull();
  expect(chip('Komik3').querySelector('.kind-tabs-badge')?.textContent).toBe('3');
});

test('switching replaces the history entry: komik sets tab, anime removes the query string', async () => {
  const router = renderAt(['/favorites', '/history?q=lama']);
  await userEvent.click(chip('Komik3'));
  expect(router.state.location.search).toBe('?tab=komik');
  await userEvent.click(chip('Anime'));
  expect(router.state.location.pathname).toBe('/history');
  expect(router.state.location.search).toBe('');
  expect(screen.getByText('Pergantian: 2')).toBeTruthy();

  await act(() => router.navigate(-1));
  expect(router.state.location.pathname).toBe('/favorites');
});
