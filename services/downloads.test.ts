import { createElement, type ReactNode } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import { listDownloads, listen, type Download, type DownloadList } from '../bridge/index.ts';
import { downloadListOf, downloadOf } from '../bridge/testing/downloads.ts';
import { overallProgress, useDownloadEvents, useDownloads } from './downloads.ts';

vi.mock('../bridge/index.ts', async (original) => ({
  ...(await original<typeof import('../bridge/index.ts')>()),
  listDownloads: vi.fn(),
  listen: vi.fn(),
}));

type Announce = (list: DownloadList) => void;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

const listAt = (revision: number, state: Download['state']): DownloadList =>
  downloadListOf(
    [
      downloadOf({
        kind: 'chapter',
        itemId: 'kota-awan-chapter-39',
        number: '39',
        pages: 5,
        state,
      }),
    ],
    revision,
  );

/** The application's listener and a screen's list, as the frame and a screen hold them. */
function renderList() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) =>
    createElement(QueryClientProvider, { client }, children);
  return renderHook(
    () => {
      useDownloadEvents();
      return useDownloads();
    },
    { wrapper },
  );
}

beforeEach(() => vi.resetAllMocks());

describe('the list of downloads', () => {
  it('keeps an announced change when an older answer arrives after it', async () => {
    let announce: Announce | null = null;
    vi.mocked(listen).mockImplementation(async (_event, callback) => {
      announce = callback as Announce;
      return () => undefined;
    });
    const answers: ReturnType<typeof deferred<DownloadList>>[] = [];
    vi.mocked(listDownloads).mockImplementation(() => {
      const answer = deferred<DownloadList>();
      answers.push(answer);
      return answer.promise;
    });
    const { result } = renderList();
    await waitFor(() => expect(announce).not.toBeNull());

    // The host made its answers while the chapter ran, and announced its end afterwards; the
    // answers come in last.
    announce!(listAt(3, 'done'));
    for (const answer of answers) answer.resolve(listAt(2, 'running'));
    await waitFor(() => expect(result.current.isFetching).toBe(false));
    expect(result.current.data?.items[0]?.state).toBe('done');
  });

  it('asks again once it listens, so a change announced before that is not lost', async () => {
    const listening = deferred<() => void>();
    vi.mocked(listen).mockReturnValue(listening.promise);
    vi.mocked(listDownloads)
      .mockResolvedValueOnce(listAt(1, 'running'))
      .mockResolvedValueOnce(listAt(2, 'done'));
    const { result } = renderList();
    await waitFor(() => expect(result.current.data?.revision).toBe(1));

    // The chapter finished while the page was still starting to listen: that announcement
    // reached no listener.
    listening.resolve(() => undefined);
    await waitFor(() => expect(result.current.data?.items[0]?.state).toBe('done'));
  });
});

const download = (fields: Partial<Download>): Download =>
  downloadOf({ state: 'running', doneBytes: 0, totalBytes: 0, ...fields });

const listOf = (...items: Download[]): DownloadList => downloadListOf(items);

describe('overall download progress', () => {
  it.each([
    ['nothing at all', listOf(), null],
    [
      'only finished, paused, failed and missing items',
      listOf(
        download({ state: 'done', doneBytes: 10, totalBytes: 10 }),
        download({ state: 'paused', doneBytes: 5, totalBytes: 10 }),
        download({ state: 'failed', doneBytes: 5, totalBytes: 10 }),
        download({ state: 'missing' }),
      ),
      null,
    ],
    [
      // 600 MB of a 1 GB episode and 1 page of a 4-page chapter: units are not added together.
      'an episode in bytes beside a chapter in pages',
      listOf(
        download({ doneBytes: 600e6, totalBytes: 1e9 }),
        download({ kind: 'chapter', doneBytes: 1, totalBytes: 4 }),
      ),
      (0.6 + 0.25) / 2,
    ],
    [
      'a queued item and one whose size is not known yet, as nothing done',
      listOf(
        download({ doneBytes: 50, totalBytes: 100 }),
        download({ state: 'queued' }),
        download({ doneBytes: 4096, totalBytes: 0 }),
      ),
      0.5 / 3,
    ],
    [
      'paused items beside a running one, left out',
      listOf(
        download({ doneBytes: 3, totalBytes: 4 }),
        download({ state: 'paused', doneBytes: 0, totalBytes: 4 }),
      ),
      0.75,
    ],
  ])('with %s', (_, downloads, expected) => {
    const progress = overallProgress(downloads);
    if (expected === null) expect(progress).toBeNull();
    else expect(progress).toBeCloseTo(expected, 9);
  });
});
