import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import type { RetryableQuery } from './QueryStates.tsx';
import { QueryStates, SLOW_LOAD_MS } from './QueryStates.tsx';
import { ScreenFailure } from './ScreenFailure.tsx';

const SLOW = 'Masih memuat… Sumber sedang lambat.';

function query(over: Partial<RetryableQuery<string>>): RetryableQuery<string> {
  return {
    status: 'pending',
    data: undefined,
    error: null,
    isFetching: true,
    refetch: vi.fn(async () => undefined),
    ...over,
  };
}

function Shown({ state }: { state: RetryableQuery<string> }) {
  return (
    <QueryStates
      query={state}
      skeleton={<p>Kerangka</p>}
      renderFailure={(failure) => <ScreenFailure heading="Anime" home="/" failure={failure} />}
    >
      {(data) => <p>{data}</p>}
    </QueryStates>
  );
}

describe('a first load', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('says the source is slow once it has run 8 s, under its skeleton', () => {
    const view = render(<Shown state={query({})} />);
    act(() => vi.advanceTimersByTime(SLOW_LOAD_MS - 1));
    expect(screen.queryByText(SLOW)).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('status').textContent).toBe(SLOW);
    expect(screen.getByText('Kerangka')).toBeTruthy();

    view.rerender(<Shown state={query({ status: 'success', data: 'Isi', isFetching: false })} />);
    expect(screen.queryByText(SLOW)).toBeNull();
    expect(screen.getByText('Isi')).toBeTruthy();
  });

  test('that runs nothing (a query without its input) never says so', () => {
    render(<Shown state={query({ isFetching: false })} />);
    act(() => vi.advanceTimersByTime(3 * SLOW_LOAD_MS));
    expect(screen.queryByText(SLOW)).toBeNull();
  });
});

describe('a first load that failed', () => {
  const failed = query({ status: 'error', error: new Error('Gagal.'), isFetching: false });

  function renderAt(entries: string[]) {
    const router = createMemoryRouter(
      [
        { path: '/', element: <p>Beranda</p> },
        { path: '/schedule', element: <p>Jadwal</p> },
        { path: '/anime/:id', element: <Shown state={failed} /> },
      ],
      { initialEntries: entries, initialIndex: entries.length - 1 },
    );
    render(<RouterProvider router={router} />);
    return router;
  }

  test("stands under the screen's heading with its retry and a way back", async () => {
    const router = renderAt(['/schedule']);
    await act(() => router.navigate('/anime/a'));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Anime');
    await userEvent.click(screen.getByRole('button', { name: 'Coba lagi' }));
    expect(failed.refetch).toHaveBeenCalledOnce();
    await userEvent.click(screen.getByRole('button', { name: 'Kembali' }));
    expect(router.state.location.pathname).toBe('/schedule');
  });

  test('opened first, its way back opens the page it belongs to', async () => {
    const router = renderAt(['/anime/a']);
    await userEvent.click(screen.getByRole('button', { name: 'Kembali' }));
    expect(router.state.location.pathname).toBe('/');
  });
});
