import { useState } from 'react';
import {
  QueryClient,
  QueryClientProvider,
  keepPreviousData,
  useQuery,
} from '@tanstack/react-query';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { queryKeys } from '../../engine/queryKeys.ts';
import type { PagedList, Pagination } from '../../engine/shared/records.ts';
import { PagedPosterGrid } from './PagedPosterGrid.tsx';

interface Item {
  id: string;
  title: string;
}

function pagination(overrides: Partial<Pagination>): Pagination {
  return {
    currentPage: 1,
    prevPage: null,
    hasPrevPage: false,
    nextPage: 2,
    hasNextPage: true,
    totalPages: null,
    ...overrides,
  };
}

function items(page: number): Item[] {
  return [1, 2, 3].map((n) => ({ id: `p${page}-${n}`, title: `Judul ${page}.${n}` }));
}

type Fetcher = (page: number) => Promise<PagedList<Item>>;

function Harness({ fetchPage, startPage }: { fetchPage: Fetcher; startPage: number }) {
  const [page, setPage] = useState(startPage);
  const query = useQuery({
    queryKey: queryKeys.animeList('ongoing', page),
    queryFn: () => fetchPage(page),
    placeholderData: keepPreviousData,
  });
  return (
    <PagedPosterGrid
      query={query}
      page={page}
      onPageChange={setPage}
      renderItem={(item) => <span>{item.title}</span>}
    />
  );
}

function renderGrid(fetchPage: Fetcher, startPage = 1) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const scrolled = vi.fn();
  Element.prototype.scrollIntoView = scrolled;
  render(
    <QueryClientProvider client={client}>
      <Harness fetchPage={fetchPage} startPage={startPage} />
    </QueryClientProvider>,
  );
  return { scrolled, client };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

test('a pending list shows twelve skeleton posters hidden from assistive technology', () => {
  renderGrid(() => new Promise(() => undefined));
  const skeleton = document.querySelector('.poster-grid[aria-hidden="true"]');
  expect(skeleton?.querySelectorAll('.poster-skeleton-cover')).toHaveLength(12);
  expect(screen.queryByRole('navigation')).toBeNull();
});

test('a failed list shows its message, and the retry runs the query again', async () => {
  const fetchPage = vi
    .fn<Fetcher>()
    .mockRejectedValueOnce(new Error('Gagal terhubung ke server.'))
    .mockResolvedValue({ items: items(1), pagination: null });
  renderGrid(fetchPage);
  const alert = await screen.findByRole('alert');
  expect(alert.textContent).toContain('Gagal terhubung ke server.');
  await userEvent.click(within(alert).getByRole('button', { name: 'Coba lagi' }));
  expect(await screen.findByText('Judul 1.1')).toBeTruthy();
  expect(fetchPage).toHaveBeenCalledTimes(2);
});

test('a refresh that fails keeps the grid and its pager, with a notice and its retry', async () => {
  const fetchPage = vi
    .fn<Fetcher>()
    .mockResolvedValueOnce({ items: items(1), pagination: pagination({}) })
    .mockRejectedValueOnce(new Error('Gagal terhubung ke server.'))
    .mockResolvedValue({ items: items(1), pagination: pagination({}) });
  const { client } = renderGrid(fetchPage);
  await screen.findByText('Judul 1.1');
  await act(() => client.refetchQueries());

  const notice = await screen.findByRole('status');
  expect(notice.textContent).toContain('Gagal memuat ulang.');
  expect(screen.getByText('Judul 1.1')).toBeTruthy();
  expect(screen.getByRole('navigation', { name: 'Paginasi' })).toBeTruthy();
  expect(screen.queryByRole('alert')).toBeNull();

  await userEvent.click(within(notice).getByRole('button', { name: 'Coba lagi' }));
  await vi.waitFor(() => expect(screen.queryByText('Gagal memuat ulang.')).toBeNull());
  expect(fetchPage).toHaveBeenCalledTimes(3);
});

test('an empty list says so', async () => {
  renderGrid(async () => ({ items: [], pagination: pagination({ hasNextPage: false }) }));
  expect(await screen.findByText('Tidak ada anime yang ditemukan.')).toBeTruthy();
  expect(screen.queryByRole('navigation')).toBeNull();
});

test('a list without a page bar shows no pager', async () => {
  renderGrid(async () => ({ items: items(1), pagination: null }));
  expect(await screen.findByText('Judul 1.3')).toBeTruthy();
  expect(screen.queryByRole('navigation', { name: 'Paginasi' })).toBeNull();
});

describe('the pager', () => {
  test.each([
    [{ currentPage: 1, totalPages: null }, 'Halaman 1'],
    [{ currentPage: 2, totalPages: 15 }, 'Halaman 2 dari 15'],
  ])('%j reads %j', async (page, expected) => {
    renderGrid(async () => ({ items: items(1), pagination: pagination(page) }));
    const pager = await screen.findByRole('navigation', { name: 'Paginasi' });
    expect(pager.querySelector('.pagination-status')?.textContent).toBe(expected);
  });

  test('its ends are disabled by the flags of the page', async () => {
    renderGrid(async () => ({
      items: items(1),
      pagination: pagination({ hasPrevPage: false, hasNextPage: false }),
    }));
    const pager = await screen.findByRole('navigation', { name: 'Paginasi' });
    expect(within(pager).getByRole('button', { name: 'Sebelumnya' })).toHaveProperty(
      'disabled',
      true,
    );
    expect(within(pager).getByRole('button', { name: 'Berikutnya' })).toHaveProperty(
      'disabled',
      true,
    );
  });

  test('counts from the requested page, keeps the old page dimmed while the next loads, and scrolls to the grid', async () => {
    const pages = new Map([[4, deferred<PagedList<Item>>()]]);
    // The site answers page 3 with its own idea of the current page.
    const fetchPage = vi.fn<Fetcher>((page) =>
      page === 3
        ? Promise.resolve({
            items: items(3),
            pagination: pagination({ currentPage: 2, hasPrevPage: true }),
          })
        : pages.get(page)!.promise,
    );
    const { scrolled } = renderGrid(fetchPage, 3);
    const pager = await screen.findByRole('navigation', { name: 'Paginasi' });
    expect(scrolled).not.toHaveBeenCalled();

    await userEvent.click(within(pager).getByRole('button', { name: 'Berikutnya' }));
    expect(fetchPage).toHaveBeenLastCalledWith(4);
    expect(scrolled).toHaveBeenCalledTimes(1);
    const grid = screen.getByText('Judul 3.1').closest('.poster-grid');
    expect(grid?.getAttribute('aria-busy')).toBe('true');

    await act(async () => {
      pages.get(4)!.resolve({ items: items(4), pagination: pagination({ currentPage: 4 }) });
    });
    expect(await screen.findByText('Judul 4.1')).toBeTruthy();
    expect(screen.queryByText('Judul 3.1')).toBeNull();
    expect(screen.getByText('Judul 4.1').closest('.poster-grid')?.getAttribute('aria-busy')).toBe(
      'false',
    );
  });
});
