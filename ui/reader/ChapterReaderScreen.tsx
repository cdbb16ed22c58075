import { useEffect, useRef } from 'react';
import { Link, useParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { ChevronRight } from 'lucide-react';
import { chapterPagesQuery, mangaDetailQuery } from '../../engine/queries.ts';
import { recordReading, setSeenChapterCount } from '../../library/index.ts';
import { ErrorNotice, mangaPath, readPath } from '../components/index.ts';
import { useScrollArea } from '../frame/scrollArea.ts';
import { ChapterNavBar } from './ChapterNavBar.tsx';
import { chapterNeighbours } from './chapterNeighbours.ts';
import { allowPageZoom } from '../frame/inputGuards.ts';
import { ReaderPageImage } from './ReaderPageImage.tsx';
import { usePagePosition } from './usePagePosition.ts';
import { useReaderKeys } from './useReaderKeys.ts';

function ReaderSkeleton() {
  return (
    <div className="reader" aria-hidden="true">
      <div className="skeleton reader-skeleton-title" />
      <div className="skeleton reader-skeleton-page" />
    </div>
  );
}

/** One chapter as a vertical strip of pages, resumed where the user left it. */
export function ChapterReaderScreen() {
  const { chapterId = '' } = useParams();
  const area = useScrollArea();
  const strip = useRef<HTMLDivElement>(null);
  const chapter = useQuery(chapterPagesQuery(chapterId));
  const manga = useQuery(mangaDetailQuery(chapter.data?.mangaId));
  const pages = chapter.data;
  const detail = manga.data;
  const { previous, next, title, isNewest } = chapterNeighbours(
    detail?.chapters,
    chapterId,
    pages?.title,
  );
  const ready = pages !== undefined;

  useEffect(() => allowPageZoom(), []);

  useEffect(() => {
    if (!detail || !pages) return;
    recordReading(detail.id, detail.title, detail.posterUrl, pages.id, title);
    setSeenChapterCount(detail.id, detail.chapters.length);
  }, [detail, pages, title]);

  usePagePosition(area, strip, chapterId, ready);
  useReaderKeys(area, strip, previous, next);

  if (chapter.isPending) return <ReaderSkeleton />;
  if (chapter.isError) {
    return (
      <div className="reader">
        <ErrorNotice message={chapter.error.message} onRetry={() => void chapter.refetch()} />
      </div>
    );
  }
  const mangaId = detail?.id ?? null;
  return (
    <div className="reader">
      <header className="reader-header">
        <div className="reader-heading">
          {detail ? (
            <Link to={mangaPath(detail.id)} className="link-quiet reader-manga">
              {detail.title}
            </Link>
          ) : null}
          <h1 className="reader-title">{title}</h1>
        </div>
        <ChapterNavBar previous={previous} next={next} mangaId={mangaId} />
      </header>
      <div key={chapter.data.id} ref={strip} className="reader-strip">
        {chapter.data.images.map((src, index) => (
          <ReaderPageImage key={`${index}:${src}`} src={src} index={index} />
        ))}
      </div>
      <footer className="reader-footer">
        {next ? (
          <Link to={readPath(next.id)} className="btn btn-primary reader-next">
            {`Lanjut ke ${next.title}`}
            <ChevronRight size={18} aria-hidden="true" />
          </Link>
        ) : detail && isNewest ? (
          <p className="reader-latest">Ini chapter terbaru.</p>
        ) : null}
        <ChapterNavBar previous={previous} next={next} mangaId={mangaId} />
      </footer>
    </div>
  );
}
