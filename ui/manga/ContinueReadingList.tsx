import { Link } from 'react-router';
import { BookOpen, ChevronRight, X } from 'lucide-react';
import { removeReading, useLibrary } from '../../library/index.ts';
import {
  continueRowVisibility,
  mangaPath,
  PosterImage,
  readPath,
  relativeTime,
  ScreenSection,
} from '../components/index.ts';

/** The titles read last, each with a link back into its chapter. */
export function ContinueReadingList() {
  const reading = useLibrary((library) => library.reading);
  if (reading.length === 0) return null;
  return (
    <ScreenSection
      title="Lanjut baca"
      className="continue-reading"
      action={
        <Link to="/history?tab=komik" className="link-quiet">
          Riwayat <ChevronRight size={16} aria-hidden="true" />
        </Link>
      }
    >
      <ul className="continue-reading-rows">
        {reading.slice(0, 3).map((row, index) => (
          <li key={row.mangaId} className={continueRowVisibility(index)}>
            <div className="continue-reading-row panel">
              <Link
                to={mangaPath(row.mangaId)}
                tabIndex={-1}
                aria-hidden="true"
                className="continue-reading-poster"
              >
                <PosterImage src={row.posterUrl} title={row.title} />
              </Link>
              <div className="continue-reading-body">
                <Link to={mangaPath(row.mangaId)} className="continue-reading-title">
                  {row.title}
                </Link>
                <p className="continue-reading-meta">
                  {`${row.chapterTitle} · ${relativeTime(row.readAt)}`}
                </p>
                <Link to={readPath(row.chapterId)} className="btn btn-sm btn-primary">
                  <BookOpen size={16} aria-hidden="true" />
                  Lanjut
                </Link>
              </div>
              <button
                type="button"
                className="continue-reading-remove btn-ghost"
                aria-label={`Hapus ${row.title} dari daftar baca`}
                title="Hapus dari daftar baca"
                onClick={() => removeReading(row.mangaId)}
              >
                <X size={18} aria-hidden="true" />
              </button>
            </div>
          </li>
        ))}
      </ul>
    </ScreenSection>
  );
}
