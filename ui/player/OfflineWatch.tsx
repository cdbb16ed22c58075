import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { ArrowLeft, Download as DownloadIcon } from 'lucide-react';
import { useQuery } from '@tanstack/react-query';
import { downloadMediaUrl, type Download } from '../../bridge/index.ts';
import {
  downloadLabel,
  DOWNLOADS_PATH,
  EMBED_ONLY_TEXT,
  findDownload,
  useDownloadActions,
  useDownloads,
} from '../../services/downloads.ts';
import { animePath } from '../components/index.ts';
import { PlayerBox } from './PlayerBox.tsx';
import { usePlayerShortcuts } from './usePlayerShortcuts.ts';
import { VideoPlayer } from './VideoPlayer.tsx';

/** A downloaded episode, played from its file through the host without asking any site. */
export function OfflineWatchView({ item, onMissing }: { item: Download; onMissing: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, null);
  const media = useQuery({
    queryKey: ['downloads', 'media', item.id],
    queryFn: () => downloadMediaUrl(item.id),
    staleTime: Infinity,
    networkMode: 'always',
    retry: false,
  });
  const failed = media.isError;
  useEffect(() => {
    if (failed) onMissing();
  }, [failed, onMissing]);
  return (
    <div className="watch-screen">
      <div className="watch-main">
        <PlayerBox ref={box}>
          {media.data ? (
            <VideoPlayer
              key={item.id}
              src={media.data}
              progressKey={item.itemId}
              nextEpisodeId={null}
              onError={onMissing}
            />
          ) : null}
        </PlayerBox>
        <p className="player-source">Diputar dari file unduhan</p>
        <div className="watch-heading">
          <div className="watch-title-block">
            <h1 className="watch-title">{`${item.title} ${downloadLabel(item)}`}</h1>
            {item.seriesId ? (
              <Link to={animePath(item.seriesId)} className="link-quiet watch-series-link">
                <ArrowLeft size={16} aria-hidden="true" />
                {`${item.title} · semua episode`}
              </Link>
            ) : null}
          </div>
        </div>
      </div>
    </div>
  );
}

/** The episode's details the download needs besides its address. */
export interface EpisodeDownloadFields {
  episodeId: string;
  animeId: string | null;
  title: string;
  number: string;
  poster: string | null;
}

/**
 * "Unduh" beside the server choice: downloads the direct video the chosen server plays; an
 * episode that only plays in a site's player cannot be downloaded, and says so. Once queued the
 * button shows how far the download is and leads to the downloads screen.
 */
export function DownloadEpisodeButton({
  fields,
  videoUrl,
}: {
  fields: EpisodeDownloadFields;
  /** The direct video, or null while the chosen server plays in an embedded player. */
  videoUrl: string | null;
}) {
  const downloads = useDownloads();
  const { enqueue } = useDownloadActions();
  const existing = findDownload(downloads.data, 'episode', fields.episodeId);
  const [refused, setRefused] = useState(false);
  if (existing) {
    const text =
      existing.state === 'done'
        ? 'Sudah diunduh'
        : existing.state === 'running' && existing.totalBytes > 0
          ? `Mengunduh ${Math.floor((existing.doneBytes / existing.totalBytes) * 100)}%`
          : 'Di antrean unduhan';
    return (
      <Link to={DOWNLOADS_PATH} className="btn btn-sm btn-secondary watch-download">
        <DownloadIcon size={16} aria-hidden="true" /> {text}
      </Link>
    );
  }
  const start = () => {
    if (!videoUrl) {
      setRefused(true);
      return;
    }
    enqueue.mutate({
      kind: 'episode',
      url: videoUrl,
      title: fields.title,
      number: fields.number,
      itemId: fields.episodeId,
      seriesId: fields.animeId ?? undefined,
      poster: fields.poster ?? undefined,
    });
  };
  return (
    <div className="watch-download-block">
      <button
        type="button"
        className="btn btn-sm btn-secondary watch-download"
        onClick={start}
        disabled={enqueue.isPending}
      >
        <DownloadIcon size={16} aria-hidden="true" /> Unduh
      </button>
      {refused ? <p className="watch-download-note">{EMBED_ONLY_TEXT}</p> : null}
      {enqueue.error ? <p className="watch-download-note">{enqueue.error.message}</p> : null}
    </div>
  );
}
