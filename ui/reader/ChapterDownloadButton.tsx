import { Link } from 'react-router';
import { Download as DownloadIcon } from 'lucide-react';
import type { LinkRef } from '../../engine/shared/index.ts';
import { DOWNLOADS_PATH } from '../../services/downloads.ts';
import { useGridDownloads, type DownloadSeries } from '../downloads/useGridDownloads.ts';

/**
 * "Unduh" for the chapter being read, queued as the chapter grid's menu queues it; once queued
 * it leads to the downloads screen and says whether the chapter is downloaded yet.
 */
export function ChapterDownloadButton({
  series,
  chapter,
}: {
  series: DownloadSeries;
  chapter: LinkRef;
}) {
  const downloads = useGridDownloads('chapter', series);
  if (downloads.known.has(chapter.id)) {
    return (
      <Link to={DOWNLOADS_PATH} className="btn btn-sm btn-ghost">
        <DownloadIcon size={16} aria-hidden="true" />
        {downloads.done.has(chapter.id) ? 'Sudah diunduh' : 'Di antrean unduhan'}
      </Link>
    );
  }
  return (
    <>
      <button
        type="button"
        className="btn btn-sm btn-ghost"
        onClick={() => downloads.start([chapter])}
      >
        <DownloadIcon size={16} aria-hidden="true" />
        Unduh
      </button>
      {downloads.message ? <p className="reader-download-note">{downloads.message}</p> : null}
    </>
  );
}
