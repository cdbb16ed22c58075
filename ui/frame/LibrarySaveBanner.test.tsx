import { fireEvent, screen, waitFor } from '@testing-library/react';
import { LIBRARY_SAVE_FAILED_MESSAGE, loadLibrary } from '../../library/store.ts';
import { failWrites } from '../../library/testStorage.ts';
import { renderApp, stubFrameEnvironment } from '../testing/frame.tsx';

vi.mock('../../bridge/updater.ts', () => ({
  checkForUpdate: vi.fn(async () => null),
  downloadAndInstall: vi.fn(),
}));

beforeEach(async () => {
  stubFrameEnvironment();
  localStorage.clear();
  await loadLibrary();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// The first render of the whole frame in a file is slow on a busy machine, hence the time-out.
test('a failed library write is shown above every screen until a later write succeeds', async () => {
  const { navigate } = renderApp(['/settings']);
  const failing = failWrites();
  fireEvent.click(screen.getByRole('radio', { name: '720p' }));
  expect((await screen.findByRole('alert')).textContent).toBe(LIBRARY_SAVE_FAILED_MESSAGE);
  await navigate('/history');
  expect(screen.getByRole('alert').textContent).toBe(LIBRARY_SAVE_FAILED_MESSAGE);

  failing.mockRestore();
  await navigate('/settings');
  fireEvent.click(screen.getByRole('radio', { name: '480p' }));
  await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
}, 15_000);
