import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { X } from 'lucide-react';
import { PosterImage } from '../components/index.ts';

interface HistoryRowProps {
  title: string;
  posterUrl: string | null;
  /** The title's own screen, opened from the poster and the title. */
  titlePath: string;
  /** The line under the title: the item and when it was opened. */
  meta: string;
  /** What stands under that line: the episode track, or the page reached. */
  detail: ReactNode;
  continuePath: string;
  continueIcon: ReactNode;
  /** Accessible name of the continue link, which shows only its icon on narrow windows. */
  continueLabel: string;
  onRemove: () => void;
}

/** One row of the history: the title, where the user stopped, and the way back in or out. */
export function HistoryRow({
  title,
  posterUrl,
  titlePath,
  meta,
  detail,
  continuePath,
  continueIcon,
  continueLabel,
  onRemove,
}: HistoryRowProps) {
  return (
    <li className="panel history-row">
      <Link to={titlePath} className="history-row-poster" tabIndex={-1} aria-hidden="true">
        <PosterImage src={posterUrl} title={title} />
      </Link>
      <div className="history-row-body">
        <Link to={titlePath} className="history-row-title">
          {title}
        </Link>
        <p className="history-row-meta">{meta}</p>
        {detail}
      </div>
      <div className="history-row-actions">
        <Link
          to={continuePath}
          className="btn btn-sm btn-primary history-continue"
          aria-label={continueLabel}
        >
          {continueIcon}
          <span className="history-continue-text">Lanjut</span>
        </Link>
        <button
          type="button"
          className="history-remove"
          aria-label={`Hapus ${title} dari riwayat`}
          title="Hapus dari riwayat"
          onClick={onRemove}
        >
          <X size={17} aria-hidden="true" />
        </button>
      </div>
    </li>
  );
}
