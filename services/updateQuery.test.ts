import { focusManager, QueryClient, QueryObserver } from '@tanstack/react-query';
import { waitFor } from '@testing-library/react';
import { checkForUpdate } from '../bridge/updater.ts';
import { updateQuery } from './updateQuery.ts';

vi.mock('../bridge/updater.ts', () => ({ checkForUpdate: vi.fn(), downloadAndInstall: vi.fn() }));

let client: QueryClient;

beforeEach(() => {
  vi.resetAllMocks();
  client = new QueryClient();
});

afterEach(() => {
  client.clear();
  focusManager.setFocused(undefined);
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
  await waitFor(() => expect(first.getCurrentResult().status).toBe('success'));

  const second = new QueryObserver(client, updateQuery);
  const stopSecond = second.subscribe(() => undefined);
  focusManager.setFocused(false);
  focusManager.setFocused(true);
  expect(second.getCurrentResult().data).toBeNull();
  expect(checkForUpdate).toHaveBeenCalledTimes(1);

  await first.refetch();
  expect(checkForUpdate).toHaveBeenCalledTimes(2);
  stop();
  stopSecond();
});

it('keeps a failure without retrying', async () => {
  vi.mocked(checkForUpdate).mockRejectedValue(new Error('Could not resolve host: github.com'));
  const observer = new QueryObserver(client, updateQuery);
  const stop = observer.subscribe(() => undefined);
  await waitFor(() => expect(observer.getCurrentResult().status).toBe('error'));
  expect(observer.getCurrentResult().error?.message).toBe('Could not resolve host: github.com');
  expect(checkForUpdate).toHaveBeenCalledTimes(1);
  stop();
});
