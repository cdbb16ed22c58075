import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { SearchForm } from './SearchForm.tsx';

function renderForm(query: string) {
  const onSearch = vi.fn();
  const view = render(
    <SearchForm
      query={query}
      onSearch={onSearch}
      label="Cari judul anime"
      placeholder="Cari anime, mis. One Piece"
    />,
  );
  return { onSearch, view };
}

const field = () => screen.getByRole('searchbox', { name: 'Cari judul anime' }) as HTMLInputElement;

test.each([
  ['  ksatria bulan  ', 'ksatria bulan'],
  ['   ', ''],
  ['', ''],
])('submitting %j hands over %j', async (typed, expected) => {
  const { onSearch } = renderForm('');
  if (typed) await userEvent.type(field(), typed);
  await userEvent.click(screen.getByRole('button', { name: 'Cari' }));
  expect(onSearch).toHaveBeenCalledExactlyOnceWith(expected);
});

test('Enter in the field submits without leaving the page', async () => {
  const { onSearch } = renderForm('');
  await userEvent.type(field(), 'pedang{Enter}');
  expect(onSearch).toHaveBeenCalledExactlyOnceWith('pedang');
});

test('the field follows the query of the entry shown, dropping unsent typing', async () => {
  const { view } = renderForm('pedang');
  expect(field().value).toBe('pedang');
  expect(screen.getByRole('search')).toBeTruthy();
  await userEvent.type(field(), ' senja');
  view.rerender(
    <SearchForm query="langit" onSearch={vi.fn()} label="Cari judul anime" placeholder="" />,
  );
  expect(field().value).toBe('langit');
  expect(field().id).toBe('search-input');
  expect(field().name).toBe('q');
});

describe('keys that bring the typing to the field', () => {
  test.each([
    ['Ctrl+K on the page', '{Control>}k{/Control}', () => document.body],
    ['"/" on the page', '/', () => document.body],
    ['"/" on a focused button', '/', () => screen.getByRole('button', { name: 'Cari' })],
  ])('%s focuses the field', async (_name, keys, focused) => {
    renderForm('pedang');
    focused().focus();
    await userEvent.keyboard(keys);
    expect(document.activeElement).toBe(field());
    expect(field().value).toBe('pedang');
  });

  test('"/" typed in a text field stays in that field', async () => {
    render(<input aria-label="Catatan" />);
    renderForm('');
    const note = screen.getByRole('textbox', { name: 'Catatan' }) as HTMLInputElement;
    await userEvent.type(note, 'a/b');
    expect(note.value).toBe('a/b');
    expect(document.activeElement).toBe(note);
  });
});
