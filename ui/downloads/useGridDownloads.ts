import { useMemo, useState } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { enqueueDownload } from '../../bridge/index.ts';
import { chapterPagesQuery, episodeQuery, streamQuery } from '../../engine/queries.ts';
import { chooseServer } from '../../engine/otakudesu/index.ts';
import { chapterNumberOf, episodeNumberOf, type LinkRef } from '../../engine/shared/index.ts';
import { currentLibrary } from '../../library/index.ts';
import { downloadsQuery, EMBED_ONLY_TEXT, useDownloads } from '../../services/downloads.ts';
import type { GridDownloads } from '../components/episodeGrid.ts';

/** The series whose items a grid downloads. */
export interface DownloadSeries {
  id: string;
  title: string;
  posterUrl: string | null;
}

/** The fields the host names a download's file by, and the page finds it again by. */
function describedItem(item: LinkRef, series: DownloadSeries, number: number | null) {
  return {
    title: series.title,
    number: String(number ?? item.title),
    itemId: item.id,
    seriesId: series.id,
    poster: series.posterUrl ?? undefined,
  };
}

/**
 * Queues one episode: its page, the server of the preferred quality, and the direct video that
 * server resolves to. False when it plays only in a site's player.
 */
async function queueEpisode(client: QueryClient, item: LinkRef, series: DownloadSeries) {
  const episode = await client.fetchQuery(episodeQuery(item.id));
  const server = chooseServer(episode.servers, currentLibrary().preferredQuality);
  if (!server) return false;
  const stream = await client.fetchQuery(streamQuery(server));
  if (!stream || stream.kind !== 'video') return false;
  await enqueueDownload({
    kind: 'episode',
    url: stream.url,
    ...describedItem(item, series, episodeNumberOf(item.title)),
  });
  return true;
}

/** Queues one chapter with its page images in reading order. */
async function queueChapter(client: QueryClient, item: LinkRef, series: DownloadSeries) {
  const chapter = await client.fetchQuery(chapterPagesQuery(item.id));
  await enqueueDownload({
    kind: 'chapter',
    pages: chapter.images,
    ...describedItem(item, series, chapterNumberOf(item.title)),
  });
  return true;
}

/**
 * A grid's downloads: the marks of the series' downloaded items and the menu's way to queue
 * more, one after another in the grid's order; what could not be queued is said under the grid.
 */
export function useGridDownloads(
  kind: 'episode' | 'chapter',
  series: DownloadSeries,
): GridDownloads {
  const client = useQueryClient();
  const { data } = useDownloads();
  const [message, setMessage] = useState<string | null>(null);
  const { known, done } = useMemo(() => {
    const items = data?.items.filter((item) => item.kind === kind) ?? [];
    return {
      known: new Set(items.map((item) => item.itemId)),
      done: new Set(items.filter((item) => item.state === 'done').map((item) => item.itemId)),
    };
  }, [data, kind]);
  const start = (items: readonly LinkRef[]) => {
    setMessage(null);
    void (async () => {
      let embedOnly = 0;
      for (const item of items) {
        try {
          const queued = await (kind === 'episode' ? queueEpisode : queueChapter)(
            client,
            item,
            series,
          );
          if (!queued) embedOnly += 1;
        } catch (error) {
          setMessage(`${item.title}: ${error instanceof Error ? error.message : String(error)}`);
          return;
        } finally {
          void client.invalidateQueries({ queryKey: downloadsQuery.queryKey });
        }
      }
      if (embedOnly > 0) {
        setMessage(
          items.length === 1 ? EMBED_ONLY_TEXT : `${embedOnly} episode: ${EMBED_ONLY_TEXT}`,
        );
      }
    })();
  };
  return { known, done, start, message };
}
