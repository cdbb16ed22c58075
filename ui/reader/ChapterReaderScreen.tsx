import { useCallback, useEffect, useRef, useState } from 'react';
import { Link, useParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { ChevronRight } from 'lucide-react';
import { chapterPagesQuery, mangaDetailQuery } from '../../engine/queries.ts';
import {
  currentLibrary,
  readerLayoutOf,
  recordReading,
  setReaderLayout,
  setSeenChapterCount,
  useLibrary,
  type ReaderLayout,
} from '../../library/index.ts';
import { finishedDownload, localChapterQuery, useDownloads } from '../../services/downloads.ts';
import { mangaPath, QueryStates, readPath, ScreenFailure } from '../components/index.ts';
import type { MangaDetail } from '../../engine/komiku/index.ts';
import { useScrollArea } from '../frame/scrollArea.ts';
import { ChapterDownloadButton } from './ChapterDownloadButton.tsx';
import { ChapterNavBar } from './ChapterNavBar.tsx';
import { chapterNeighbours } from './chapterNeighbours.ts';
import { allowPageZoom } from '../frame/inputGuards.ts';
import { ReaderPageImage } from './ReaderPageImage.tsx';
import { PagedReader } from './PagedReader.tsx';
import { isPaged, type Spread } from './pagedLayout.ts';
import { ReaderLayoutPanel } from './ReaderLayoutPanel.tsx';
import { stripPage, usePagePosition } from './usePagePosition.ts';
import { useReaderKeys } from './useReaderKeys.ts';

function ReaderSkeleton() {
  return (
    <div className="reader" aria-hidden="true">
      <div className="skeleton reader-skeleton-title" />
      <div className="skeleton reader-skeleton-page" />
    </div>
  );
}

/** The page a chapter opens at after a change of layout, for that chapter only. */
interface KeptPage {
  chapterId: string;
  page: number;
}

/**
 * The layout the chapter is read in, kept per manga (a chapter whose manga is not known keeps
 * its choice only while it is shown), and the change of layout, which keeps the page being read.
 */
function useLayout(mangaId: string | null) {
  const layouts = useLibrary((library) => library.readerLayouts);
  const [unsaved, setUnsaved] = useState<ReaderLayout | null>(null);
  const layout = (mangaId === null ? unsaved : null) ?? readerLayoutOf(layouts, mangaId);
  const change = (next: ReaderLayout) => {
    if (mangaId === null) setUnsaved(next);
    else setReaderLayout(mangaId, next);
  };
  return [layout, change] as const;
}

/**
 * One chapter as a vertical strip of pages, or one view at a time in the paged layouts, resumed
 * where the user left it.
 */
export function ChapterReaderScreen() {
  const { chapterId = '' } = useParams();
  const area = useScrollArea();
  const strip = useRef<HTMLDivElement>(null);
  // A downloaded chapter is read from its archive, before any site is asked.
  const downloads = useDownloads();
  const offline = finishedDownload(downloads.data, 'chapter', chapterId);
  const local = useQuery(localChapterQuery(offline));
  const site = useQuery({
    ...chapterPagesQuery(chapterId),
    enabled: !downloads.isPending && offline === null,
  });
  const chapter = offline ? local : site;
  const manga = useQuery(mangaDetailQuery(chapter.data?.mangaId));
  const pages = chapter.data;
  const detail = manga.data;
  const { previous, next, title, isNewest } = chapterNeighbours(
    detail?.chapters,
    chapterId,
    pages?.title,
  );
  const ready = pages !== undefined;
  const [layout, changeLayout] = useLayout(pages?.mangaId ?? null);
  const paged = isPaged(layout.mode);
  const [kept, setKept] = useState<KeptPage | null>(null);
  const startPage = kept?.chapterId === chapterId ? kept.page : null;
  const [shown, setShown] = useState<Spread>([]);
  const onShow = useCallback((spread: Spread) => setShown(spread), []);

  useEffect(() => allowPageZoom(), []);

  useReadingRecord(detail, pages?.id, title);

  usePagePosition(area, strip, chapterId, ready && !paged, startPage);
  useReaderKeys(area, strip, previous, next, !paged);

  const chooseLayout = (next: ReaderLayout) => {
    if (next.mode !== layout.mode) {
      const page =
        paged || !area.current || !strip.current
          ? shown[0]
          : stripPage(area.current, strip.current);
      if (page !== undefined && page !== null) setKept({ chapterId, page });
    }
    changeLayout(next);
  };
  const savedPage = () =>
    startPage ?? currentLibrary().reading.find((row) => row.chapterId === chapterId)?.page ?? 0;

  const mangaId = detail?.id ?? null;
  const download = detail ? (
    <ChapterDownloadButton series={detail} chapter={{ id: chapterId, title }} />
  ) : null;
  return (
    <QueryStates
      query={chapter}
      skeleton={<ReaderSkeleton />}
      renderFailure={(failure) => <ScreenFailure heading="Komik" home="/manga" failure={failure} />}
    >
      {(chapter) => (
        <div className={paged ? 'reader reader-paged' : 'reader'}>
          <header className="reader-header">
            <div className="reader-heading">
              {detail ? (
                <Link to={mangaPath(detail.id)} className="link-quiet reader-manga">
                  {detail.title}
                </Link>
              ) : null}
              <h1 className="reader-title">{title}</h1>
            </div>
            <div className="reader-tools">
              <ReaderLayoutPanel layout={layout} onChange={chooseLayout} />
              <ChapterNavBar
                previous={previous}
                next={next}
                mangaId={mangaId}
                download={download}
              />
            </div>
          </header>
          {paged ? (
            <PagedReader
              key={chapter.id}
              chapterId={chapter.id}
              images={chapter.images}
              layout={layout}
              startPage={savedPage()}
              previous={previous}
              next={next}
              isNewest={detail !== undefined && isNewest}
              area={area}
              onShow={onShow}
            />
          ) : (
            <div key={chapter.id} ref={strip} className="reader-strip">
              {chapter.images.map((src, index) => (
                <ReaderPageImage key={`${index}:${src}`} src={src} index={index} area={area} />
              ))}
            </div>
          )}
          <footer className="reader-footer">
            {paged && shown.length > 0 ? (
              <p className="reader-counter">{`${shown[0] + 1} / ${chapter.images.length}`}</p>
            ) : null}
            {next ? (
              <Link to={readPath(next.id)} className="btn btn-primary reader-next">
                {`Lanjut ke ${next.title}`}
                <ChevronRight size={18} aria-hidden="true" />
              </Link>
            ) : detail && isNewest ? (
              <p className="reader-latest">Ini chapter terbaru.</p>
            ) : null}
            <ChapterNavBar previous={previous} next={next} mangaId={mangaId} download={download} />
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
