import { act, renderHook } from '@testing-library/react';
import { recordWatch, saveProgress, setPreferredQuality } from './mutations.ts';
import { LIBRARY_SAVE_FAILED_MESSAGE, libraryWritten, loadLibrary } from './store.ts';
import { failWrites } from './testStorage.ts';
import { useLibrary, useLibrarySaveError } from './useLibrary.ts';

beforeEach(async () => {
  await loadLibrary();
});
afterEach(() => {
  vi.restoreAllMocks();
});

it('renders the library after a commit, and the save error when its write ends', async () => {
  const { result } = renderHook(() => ({ library: useLibrary(), error: useLibrarySaveError() }));
  expect(result.current).toMatchObject({ library: { preferredQuality: null }, error: null });

  const failing = failWrites();
  act(() => setPreferredQuality(360));
  expect(result.current).toMatchObject({ library: { preferredQuality: 360 }, error: null });
  await act(libraryWritten);
  expect(result.current.error).toBe(LIBRARY_SAVE_FAILED_MESSAGE);

  failing.mockRestore();
  act(() => setPreferredQuality(720));
  await act(libraryWritten);
  expect(result.current).toMatchObject({ library: { preferredQuality: 720 }, error: null });
});

it('renders a slice reader only when its slice changes', () => {
  let renders = 0;
  const { result } = renderHook(() => {
    renders += 1;
    return useLibrary((library) => library.history);
  });
  const before = renders;

  act(() => saveProgress('ep-1', 30, 1440));
  act(() => setPreferredQuality(480));
  expect(renders).toBe(before);

  act(() => recordWatch('anime-1', 'Judul', null, 'ep-1', 'Episode 1'));
  expect(renders).toBe(before + 1);
  expect(result.current.map((entry) => entry.animeId)).toEqual(['anime-1']);
});
