/**
 * The host's downloads as the interface holds them: one cached list, kept current by the host's
 * change event, and the actions on it. The list lives in the host, so the query runs whether or
 * not the network is up.
 */
import { useEffect } from 'react';
import {
  queryOptions,
  useMutation,
  useQuery,
  useQueryClient,
  type QueryClient,
} from '@tanstack/react-query';
import {
  cancelDownload,
  DOWNLOADS_CHANGED,
  enqueueDownload,
  listDownloads,
  listen,
  pauseDownload,
  removeDownload,
  resumeDownload,
  showNotification,
  type Download,
  type DownloadKind,
  type DownloadList,
  type DownloadRequest,
  localPageUrl,
} from '../bridge/index.ts';
import type { ChapterPages } from '../engine/komiku/index.ts';

export const DOWNLOADS_PATH = '/downloads';

/** Why an item that only plays in a site's embedded player is not downloaded. */
export const EMBED_ONLY_TEXT =
  'Episode ini hanya bisa ditonton lewat pemutar situs, jadi tidak bisa diunduh.';

/**
 * The newer of the list held and a list from the host. An answer may arrive after an
 * announcement the host made later (the answer was made first), and must not take its place.
 */
export function newerList(held: DownloadList | undefined, heard: DownloadList): DownloadList {
  return held && held.revision > heard.revision ? held : heard;
}

export const downloadsQuery = queryOptions({
  queryKey: ['downloads'] as const,
  queryFn: async ({ client, queryKey }) => {
    const heard = await listDownloads();
    return newerList(client.getQueryData<DownloadList>(queryKey), heard);
  },
  staleTime: Infinity,
  networkMode: 'always',
  // The host answers at once or not at all: a failed list is no reason to hold a screen back.
  retry: false,
});

/** The download of one episode or chapter, if there is one. */
export function findDownload(
  list: DownloadList | undefined,
  kind: DownloadKind,
  itemId: string,
): Download | undefined {
  return list?.items.find((item) => item.kind === kind && item.itemId === itemId);
}

export function useDownloads() {
  return useQuery(downloadsQuery);
}

/** The finished download of the episode or chapter, if there is one. */
export function finishedDownload(
  list: DownloadList | undefined,
  kind: DownloadKind,
  itemId: string,
): Download | null {
  const item = findDownload(list, kind, itemId);
  return item?.state === 'done' ? item : null;
}

/** A downloaded chapter read from its archive through the host, in place of the site's pages. */
export function localChapterQuery(item: Download | null) {
  return queryOptions({
    queryKey: ['downloads', 'chapter', item?.id ?? null] as const,
    queryFn: (): ChapterPages => ({
      id: item?.itemId ?? '',
      title: item ? downloadLabel(item) : '',
      mangaId: item?.seriesId || null,
      images: Array.from({ length: item?.pages ?? 0 }, (_, index) =>
        localPageUrl(item?.id ?? 0, index),
      ),
    }),
    enabled: item !== null,
    staleTime: Infinity,
    networkMode: 'always',
  });
}

/**
 * How far the downloads that run or wait are, from 0 to 1: the mean of each one's share done (a
 * chapter counts pages, an episode bytes; an unknown whole counts as nothing done yet), or null
 * when none runs or waits.
 */
export function overallProgress(list: DownloadList): number | null {
  const active = list.items.filter((item) => item.state === 'running' || item.state === 'queued');
  if (active.length === 0) return null;
  const shares = active.map((item) =>
    item.totalBytes > 0 ? Math.min(1, item.doneBytes / item.totalBytes) : 0,
  );
  return shares.reduce((sum, share) => sum + share, 0) / shares.length;
}

/** How far the running and waiting downloads are (see overallProgress). */
export function useDownloadsProgress(): number | null {
  const { data } = useQuery({ ...downloadsQuery, select: overallProgress });
  return data ?? null;
}

/** "Ep 12" or "Chapter 7". */
export function downloadLabel(item: Pick<Download, 'kind' | 'number'>): string {
  return item.kind === 'episode' ? `Ep ${item.number}` : `Chapter ${item.number}`;
}

/**
 * Keeps the cached list as the host announces it, and raises "Unduhan selesai" for an item that
 * finishes while the window is hidden. The list is asked for again once the page listens, since
 * a change announced while it was starting to listen reached no one.
 */
export function useDownloadEvents(): void {
  const client = useQueryClient();
  useEffect(() => {
    let stop: (() => void) | null = null;
    let dropped = false;
    listen<DownloadList>(DOWNLOADS_CHANGED, (list) => {
      const before = client.getQueryData(downloadsQuery.queryKey);
      const after = newerList(before, list);
      client.setQueryData(downloadsQuery.queryKey, after);
      if (document.visibilityState === 'hidden') notifyFinished(before, after);
    }).then(
      (unlisten) => {
        if (dropped) return unlisten();
        stop = unlisten;
        void refresh(client);
      },
      () => undefined,
    );
    return () => {
      dropped = true;
      stop?.();
    };
  }, [client]);
}

function notifyFinished(before: DownloadList | undefined, after: DownloadList): void {
  for (const item of after.items) {
    const earlier = before?.items.find((known) => known.id === item.id);
    if (item.state === 'done' && earlier && earlier.state !== 'done') {
      void showNotification({
        title: 'Unduhan selesai',
        body: `${item.title} · ${downloadLabel(item)}`,
        path: DOWNLOADS_PATH,
      }).catch(() => undefined);
    }
  }
}

function refresh(client: QueryClient) {
  return client.invalidateQueries({ queryKey: downloadsQuery.queryKey });
}

/** The actions on downloads; each brings the list up to date when it is done. */
export function useDownloadActions() {
  const client = useQueryClient();
  const settled = { onSettled: () => refresh(client), networkMode: 'always' as const };
  return {
    enqueue: useMutation({
      mutationFn: (item: DownloadRequest) => enqueueDownload(item),
      ...settled,
    }),
    pause: useMutation({ mutationFn: pauseDownload, ...settled }),
    resume: useMutation({ mutationFn: resumeDownload, ...settled }),
    cancel: useMutation({ mutationFn: cancelDownload, ...settled }),
    remove: useMutation({ mutationFn: removeDownload, ...settled }),
  };
}
