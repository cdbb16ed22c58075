import { useEffect, useRef } from 'react';
import { Link, useParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { ChevronRight } from 'lucide-react';
import { chapterPagesQuery, mangaDetailQuery } from '../../engine/queries.ts';
import { recordReading, setSeenChapterCount } from '../../library/index.ts';
import { mangaPath, QueryStates, readPath, ScreenFailure } from '../components/index.ts';
import type { MangaDetail } from '../../engine/komiku/index.ts';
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

  useReadingRecord(detail, pages?.id, title);

  usePagePosition(area, strip, chapterId, ready);
  useReaderKeys(area, strip, previous, next);

  const mangaId = detail?.id ?? null;
  return (
    <QueryStates
      query={chapter}
      skeleton={<ReaderSkeleton />}
      renderFailure={(failure) => <ScreenFailure heading="Komik" home="/manga" failure={failure} />}
    >
      {(shown) => (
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
          <div key={shown.id} ref={strip} className="reader-strip">
            {shown.images.map((src, index) => (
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
      )}
    </QueryStates>
  );
}

/**
 * Records the chapter in the reading history once its manga is known, and again only when what
 * the record holds changes: a refresh that reads the same manga is no new visit. The seen
 * chapter count follows the listed count on its own.
 */
function useReadingRecord(
  detail: MangaDetail | undefined,
  chapterId: string | undefined,
  title: string,
) {
  const mangaId = detail?.id;
  const mangaTitle = detail?.title;
  const posterUrl = detail?.posterUrl ?? null;
  const chapterCount = detail?.chapters.length;

  useEffect(() => {
    if (mangaId === undefined || mangaTitle === undefined || chapterId === undefined) return;
    recordReading(mangaId, mangaTitle, posterUrl, chapterId, title);
  }, [mangaId, mangaTitle, posterUrl, chapterId, title]);

  useEffect(() => {
    if (mangaId !== undefined && chapterCount !== undefined) {
      setSeenChapterCount(mangaId, chapterCount);
    }
  }, [mangaId, chapterCount]);
}
