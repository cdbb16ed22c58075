import { act, renderHook } from '@testing-library/react';
import { recordWatch, saveProgress, setPreferredQuality } from './mutations.ts';
import { LIBRARY_SAVE_FAILED_MESSAGE, loadLibrary } from './store.ts';
import { useLibrary, useLibrarySaveError } from './useLibrary.ts';

afterEach(() => {
  vi.restoreAllMocks();
});

it('renders the library and the save error again after a commit', () => {
  localStorage.clear();
  loadLibrary();
  const { result } = renderHook(() => ({ library: useLibrary(), error: useLibrarySaveError() }));
  expect(result.current).toMatchObject({ library: { preferredQuality: null }, error: null });

  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('full', 'QuotaExceededError');
  });
  act(() => setPreferredQuality(360));
  expect(result.current).toMatchObject({
    library: { preferredQuality: 360 },
    error: LIBRARY_SAVE_FAILED_MESSAGE,
  });

  vi.restoreAllMocks();
  act(() => setPreferredQuality(720));
  expect(result.current).toMatchObject({ library: { preferredQuality: 720 }, error: null });
});

it('renders a slice reader only when its slice changes', () => {
  localStorage.clear();
  loadLibrary();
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
