import { QueryClient } from '@tanstack/react-query';
import { streamQuery } from '../../engine/queries.ts';
import type { EpisodeDetail, StreamServer } from '../../engine/otakudesu/index.ts';
import { fetchEpisode, resolveStream } from '../../engine/otakudesu/index.ts';
import { commitLibrary, DEFAULT_LIBRARY } from '../../library/index.ts';
import { prefetchEpisode } from './prefetchEpisode.ts';
import { episodeDetail } from './testSupport.ts';

vi.mock('../../engine/otakudesu/index.ts', async (original) => ({
  ...(await original<typeof import('../../engine/otakudesu/index.ts')>()),
  fetchEpisode: vi.fn(),
  resolveStream: vi.fn(),
}));

const server = (quality: string): StreamServer => ({
  name: 'filedon',
  quality,
  token: `filedon-${quality}`,
});

const episode = (over: Partial<EpisodeDetail> = {}) =>
  episodeDetail({ servers: [server('480p'), server('720p')], ...over });

const stream = { kind: 'video' as const, url: 'https://v.test/a.mp4' };

test.each([
  {
    case: 'no preferred quality: the best server',
    quality: null,
    page: episode(),
    resolved: '720p',
  },
  { case: 'the preferred quality', quality: 480, page: episode(), resolved: '480p' },
  {
    case: 'a page with a player of its own: no server',
    quality: null,
    page: episode({ defaultStreamUrl: 'https://embed.test/1' }),
    resolved: null,
  },
  { case: 'a page that fails: nothing', quality: null, page: null, resolved: null },
])(
  'the stream is resolved as soon as the page is in: $case',
  async ({ quality, page, resolved }) => {
    commitLibrary({ ...DEFAULT_LIBRARY, preferredQuality: quality });
    vi.mocked(fetchEpisode).mockReset();
    if (page) vi.mocked(fetchEpisode).mockResolvedValue(page);
    else vi.mocked(fetchEpisode).mockRejectedValue(new Error('Koneksi gagal. Coba lagi'));
    vi.mocked(resolveStream).mockReset().mockResolvedValue(stream);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });

    prefetchEpisode(client, 'ksatria-episode-12');

    await vi.waitFor(() => expect(fetchEpisode).toHaveBeenCalledTimes(1));
    if (resolved === null) {
      await new Promise((settle) => setTimeout(settle, 0));
      expect(resolveStream).not.toHaveBeenCalled();
      return;
    }
    // The watch screen finds the result under the key of the server it starts on.
    await vi.waitFor(() =>
      expect(client.getQueryData(streamQuery(server(resolved)).queryKey)).toEqual(stream),
    );
    expect(resolveStream).toHaveBeenCalledTimes(1);
  },
);
