import { focusManager, QueryClient, QueryObserver } from '@tanstack/react-query';
import { checkForUpdate } from '../bridge/updater.ts';
import { updateQuery } from './updateQuery.ts';

vi.mock('../bridge/updater.ts', () => ({ checkForUpdate: vi.fn(), downloadAndInstall: vi.fn() }));

let client: QueryClient;

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.resetAllMocks();
  client = new QueryClient();
  // Mounted as the application's provider mounts it, so that a refocus reaches the queries.
  client.mount();
});

afterEach(() => {
  client.unmount();
  client.clear();
  focusManager.setFocused(undefined);
  vi.useRealTimers();
});

it('is the app-update query, never stale, not retried, not refetched on focus', () => {
  expect(updateQuery.queryKey).toEqual(['app-update']);
  expect(updateQuery.staleTime).toBe(Infinity);
  expect(updateQuery.retry).toBe(false);
  expect(updateQuery.refetchOnWindowFocus).toBe(false);
});

it('checks once per run however often it is observed or the window refocuses', async () => {
  vi.mocked(checkForUpdate).mockResolvedValue(null);
  const first = new QueryObserver(client, updateQuery);
  const stop = first.subscribe(() => undefined);
  await settle();
  expect(first.getCurrentResult().status).toBe('success');

  const second = new QueryObserver(client, updateQuery);
  const stopSecond = second.subscribe(() => undefined);
  focusManager.setFocused(false);
  focusManager.setFocused(true);
  await settle();
  expect(second.getCurrentResult().data).toBeNull();
  expect(checkForUpdate).toHaveBeenCalledTimes(1);

  await first.refetch();
  expect(checkForUpdate).toHaveBeenCalledTimes(2);
  stop();
  stopSecond();
});

it('checks once however the cache is refreshed, and a failure stays for the run', async () => {
  vi.mocked(checkForUpdate).mockRejectedValue(new Error('Could not resolve host: github.com'));
  const banner = new QueryObserver(client, updateQuery);
  const stopBanner = banner.subscribe(() => undefined);
  // A changed source origin invalidates every query while the first check is still running.
  await client.invalidateQueries();
  await settle();
  expect(banner.getCurrentResult().status).toBe('error');

  await client.invalidateQueries();
  // A pull to refresh refetches every query in use.
  await client.refetchQueries({ type: 'active' });
  const settings = new QueryObserver(client, updateQuery);
  const stopSettings = settings.subscribe(() => undefined);
  focusManager.setFocused(false);
  focusManager.setFocused(true);
  await settle();

  expect(checkForUpdate).toHaveBeenCalledTimes(1);
  expect(settings.getCurrentResult()).toMatchObject({ status: 'error', fetchStatus: 'idle' });
  expect(settings.getCurrentResult().error?.message).toBe('Could not resolve host: github.com');

  vi.mocked(checkForUpdate).mockResolvedValue(null);
  await settings.refetch();
  expect(checkForUpdate).toHaveBeenCalledTimes(2);
  expect(banner.getCurrentResult()).toMatchObject({ status: 'success', data: null });
  stopBanner();
  stopSettings();
});

it('keeps a failure without retrying', async () => {
  vi.mocked(checkForUpdate).mockRejectedValue(new Error('Could not resolve host: github.com'));
  const observer = new QueryObserver(client, updateQuery);
  const stop = observer.subscribe(() => undefined);
  await settle();
  expect(observer.getCurrentResult().status).toBe('error');
  expect(observer.getCurrentResult().error?.message).toBe('Could not resolve host: github.com');
  expect(checkForUpdate).toHaveBeenCalledTimes(1);
  stop();
});
