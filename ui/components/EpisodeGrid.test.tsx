import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import type { LinkRef } from '../../engine/shared/index.ts';
import { commitLibrary, currentLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { EpisodeGrid } from './EpisodeGrid.tsx';

/** A series of `count` numbered episodes in source order, newest first. */
function series(count: number): LinkRef[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `ep-${count - i}`,
    title: `Episode ${count - i}`,
  }));
}

function renderGrid(items: LinkRef[], currentId: string | null = null, marked: string[] = []) {
  render(
    <MemoryRouter>
      <EpisodeGrid items={items} marked={new Set(marked)} currentId={currentId} />
    </MemoryRouter>,
  );
}

const pageChips = () =>
  screen.queryByRole('group', { name: 'Halaman episode' })
    ? within(screen.getByRole('group', { name: 'Halaman episode' }))
        .getAllByRole('button')
        .map(
          (chip) => `${chip.textContent}${chip.getAttribute('aria-pressed') === 'true' ? '*' : ''}`,
        )
    : [];
const cells = () =>
  [...document.querySelectorAll('.episode-grid-items a')].map((cell) => cell.textContent);

/**
 * jsdom has no modal dialogs: these stand in for the browser's. Opening moves focus to the first
 * button; closing fires `close`; Escape closes the open one.
 */
function closeOnEscape(event: KeyboardEvent) {
  if (event.key === 'Escape') document.querySelector('dialog')?.close();
}

beforeEach(() => {
  commitLibrary(DEFAULT_LIBRARY);
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute('open', '');
    this.querySelector('button')?.focus();
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    if (!this.open) return;
    this.removeAttribute('open');
    this.dispatchEvent(new Event('close'));
  };
  document.addEventListener('keydown', closeOnEscape);
});

afterEach(() => document.removeEventListener('keydown', closeOnEscape));

test('120 episodes without history: the newest page, newest first, and the order flips within it', async () => {
  renderGrid(series(120));
  expect(pageChips()).toEqual(['1–50', '51–100', '101–120*']);
  expect(cells()).toHaveLength(20);
  expect(cells()[0]).toBe('120');
  await userEvent.click(screen.getByRole('button', { name: 'Terbaru dulu' }));
  expect(cells()[0]).toBe('101');
  expect(screen.getByRole('button', { name: 'Terlama dulu' })).toBeTruthy();
  await userEvent.click(screen.getByRole('button', { name: '51–100' }));
  expect(pageChips()).toEqual(['1–50', '51–100*', '101–120']);
  expect(cells()[0]).toBe('51');
});

test('the current episode picks its page and is marked as the current one', () => {
  renderGrid(series(120), 'ep-37', ['ep-36']);
  expect(pageChips()).toEqual(['1–50*', '51–100', '101–120']);
  const current = screen.getByRole('link', { name: 'Episode 37' });
  expect(current.getAttribute('aria-current')).toBe('page');
  expect(current.getAttribute('href')).toBe('/watch/ep-37');
  expect(screen.getByRole('link', { name: 'Episode 36, sudah ditonton' })).toBeTruthy();
});

test('a title without a number keeps the reversed order, counts pages by position and shows whole', async () => {
  const items = series(60);
  items[10] = { id: 'spesial', title: 'Spesial Tahun Baru' };
  renderGrid(items);
  expect(pageChips()).toEqual(['1–50', '51–60*']);
  await userEvent.click(screen.getByRole('button', { name: '1–50' }));
  expect(cells().slice(0, 2)).toEqual(['Spesial Tahun Baru', '49']);
});

test('one page of numbered titles: sorted by number, no page chips, only the order button', () => {
  const [third, second, first] = series(3);
  renderGrid([second, third, first]);
  expect(pageChips()).toEqual([]);
  expect(cells()).toEqual(['3', '2', '1']);
  expect(screen.getByRole('button', { name: 'Terbaru dulu' })).toBeTruthy();
});

test.each([
  ['Episode 1', null],
  ['Episode 12', 'Tandai sudah ditonton sampai episode ini (12 episode)'],
])('the menu of %s offers marking up to it: %j', async (title, upTo) => {
  renderGrid(series(20));
  await userEvent.pointer({
    keys: '[MouseRight]',
    target: screen.getByRole('link', { name: title }),
  });
  const menu = screen.getByRole('dialog', { name: `Menu ${title}` });
  const buttons = within(menu)
    .getAllByRole('button')
    .map((button) => button.textContent);
  expect(buttons).toEqual(
    upTo ? ['Tandai sudah ditonton', upTo, 'Batal'] : ['Tandai sudah ditonton', 'Batal'],
  );
  if (!upTo) return;
  await userEvent.click(within(menu).getByRole('button', { name: upTo }));
  expect(currentLibrary().watchedEpisodeIds).toEqual(
    Array.from({ length: 12 }, (_, i) => `ep-${i + 1}`),
  );
  expect(screen.queryByRole('dialog')).toBeNull();
});

test('the menu of a marked episode unmarks it alone', async () => {
  commitLibrary({ ...DEFAULT_LIBRARY, watchedEpisodeIds: ['ep-2', 'ep-3'] });
  renderGrid(series(3), null, ['ep-2', 'ep-3']);
  await userEvent.pointer({
    keys: '[MouseRight]',
    target: screen.getByRole('link', { name: 'Episode 3, sudah ditonton' }),
  });
  await userEvent.click(screen.getByRole('button', { name: 'Tandai belum ditonton' }));
  expect(currentLibrary().watchedEpisodeIds).toEqual(['ep-2']);
});

describe('closing the menu gives focus back to the episode that opened it', () => {
  const inMenu = (name: string) => async () =>
    userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name }));
  test.each([
    ['Batal', inMenu('Batal')],
    ['choosing a mark', inMenu('Tandai sudah ditonton')],
    ['Escape', () => userEvent.keyboard('{Escape}')],
    [
      'a click on the backdrop',
      () =>
        userEvent.pointer({
          keys: '[MouseLeft]',
          target: screen.getByRole('dialog'),
          coords: { clientX: 5, clientY: 5 },
        }),
    ],
  ])('%s', async (_, closeMenu) => {
    renderGrid(series(3));
    const cell = screen.getByRole('link', { name: 'Episode 2' });
    await userEvent.pointer({ keys: '[MouseRight]', target: cell });
    expect(
      screen.getByRole('dialog', { name: 'Menu Episode 2' }).contains(document.activeElement),
    ).toBe(true);
    await closeMenu();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(cell);
  });
});
