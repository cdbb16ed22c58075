import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { Link, useNavigate } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { chapterPagesQuery } from '../../engine/queries.ts';
import { chapterLabel } from '../../engine/shared/index.ts';
import type { ChapterRef } from '../../engine/komiku/index.ts';
import { setReadingPage, type ReaderLayout } from '../../library/index.ts';
import { isShortcutKey, readPath } from '../components/index.ts';
import {
  NEXT_CHAPTER_LEAD,
  NEXT_CHAPTER_PAGES,
  prefetchPages,
  spreadIndexOf,
  spreadsOf,
  turn,
  turnOfClick,
  turnOfKey,
  type PagedPlace,
  type Spread,
  type Turn,
} from './pagedLayout.ts';
import { PAGE_SAVE_DELAY_MS } from './pageTracking.ts';
import { ReaderPageImage } from './ReaderPageImage.tsx';
import { usePagedZoom } from './usePagedZoom.ts';
import { usePreload } from './usePreload.ts';

const LANDSCAPE = '(orientation: landscape)';

/** How long a click waits to be sure it is not the first of a double click, which zooms. */
const DOUBLE_CLICK_MS = 250;

/** Whether the window is wider than it is tall. */
function useLandscape(): boolean {
  const [landscape, setLandscape] = useState(() => matchMedia(LANDSCAPE).matches);
  useEffect(() => {
    const query = matchMedia(LANDSCAPE);
    const change = () => setLandscape(query.matches);
    query.addEventListener('change', change);
    return () => query.removeEventListener('change', change);
  }, []);
  return landscape;
}

/** A turned page is seen from its top. */
function scrollToTop(element: HTMLElement | null): void {
  if (element) element.scrollTop = 0;
}

interface PagedReaderProps {
  chapterId: string;
  images: readonly string[];
  layout: ReaderLayout;
  /** The page to open at. */
  startPage: number;
  previous: ChapterRef | null;
  next: ChapterRef | null;
  /** The chapter heads its manga's list. */
  isNewest: boolean;
  /** The frame's scroll area, where the reader's keys act. */
  area: RefObject<HTMLElement | null>;
  /** Told the spread shown, whenever it changes. */
  onShow: (spread: Spread) => void;
}

/**
 * A chapter one view at a time: one page, or two side by side in reading order. Turns by keys
 * and by clicks on either half, shows a panel past either end of the chapter, keeps the pages
 * around the view loaded and the next chapter's first pages once its end is near, and saves the
 * page once turning has rested.
 */
export function PagedReader({
  chapterId,
  images,
  layout,
  startPage,
  previous,
  next,
  isNewest,
  area,
  onShow,
}: PagedReaderProps) {
  const navigate = useNavigate();
  const landscape = useLandscape();
  const stage = useRef<HTMLDivElement>(null);
  const spreadBox = useRef<HTMLDivElement>(null);
  const pendingClick = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [wide, setWide] = useState<(boolean | undefined)[]>([]);
  const [place, setPlace] = useState<PagedPlace>({ page: startPage, end: null });
  const twoUp = layout.mode === 'spread' && landscape;
  const spreads = useMemo(
    () => spreadsOf(images.length, twoUp, wide, layout.shift),
    [images.length, twoUp, wide, layout.shift],
  );
  const spread = spreads[spreadIndexOf(spreads, place.page)] ?? [];
  const spreadKey = spread.join(',');
  const { zoom, dragging, handlers } = usePagedZoom(stage, spreadBox, spreadKey);

  const noteShape = useCallback((index: number, isWide: boolean) => {
    setWide((held) => {
      if (held[index] === isWide) return held;
      const next = [...held];
      next[index] = isWide;
      return next;
    });
  }, []);

  useEffect(() => {
    onShow(spreadKey === '' ? [] : spreadKey.split(',').map(Number));
  }, [spreadKey, onShow]);

  const lastShown = spread.length > 0 ? spread[spread.length - 1] : 0;
  // A chapter read to its end starts again from the beginning, as in the strip.
  const finished = place.end === 'after' || lastShown === images.length - 1;
  const saved = finished ? 0 : place.page;
  useEffect(() => {
    const timer = setTimeout(() => setReadingPage(chapterId, saved), PAGE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [chapterId, saved]);

  const step = useCallback(
    (which: Turn) => {
      const result = turn(spreads, place, which);
      if ('open' in result) {
        const target = result.open === 'next' ? next : previous;
        if (target) navigate(readPath(target.id));
        return;
      }
      setPlace(result.place);
      scrollToTop(area.current);
      scrollToTop(stage.current);
    },
    [spreads, place, next, previous, navigate, area],
  );

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isShortcutKey(event, area.current)) return;
      const which = turnOfKey(event.key, event.shiftKey, layout.direction);
      if (!which) return;
      event.preventDefault();
      step(which);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [area, layout.direction, step]);

  usePreload(
    prefetchPages(spread, images.length).map((index) => ({ src: images[index], index })),
    noteShape,
  );
  const nearEnd = next !== null && lastShown >= images.length - NEXT_CHAPTER_LEAD;
  const nextChapter = useQuery({ ...chapterPagesQuery(next?.id ?? ''), enabled: nearEnd });
  usePreload(
    (nearEnd ? (nextChapter.data?.images ?? []) : [])
      .slice(0, NEXT_CHAPTER_PAGES)
      .map((src, index) => ({ src, index })),
  );

  useEffect(() => () => clearTimeout(pendingClick.current), []);
  // A click turns the page unless it is part of a double click, ends a drag, or lands on a
  // zoomed spread (which a drag pans) or on a control.
  const onClick = (event: React.MouseEvent<HTMLDivElement>) => {
    clearTimeout(pendingClick.current);
    if (event.target instanceof Element && event.target.closest('a, button')) return;
    if (event.detail > 1 || zoom.scale > 1 || dragging()) return;
    const box = event.currentTarget.getBoundingClientRect();
    const which = turnOfClick(event.clientX - box.left, box.width, layout.direction);
    pendingClick.current = setTimeout(() => step(which), DOUBLE_CLICK_MS);
  };

  return (
    <div
      ref={stage}
      className={`reader-stage reader-fit-${layout.fit}`}
      data-direction={layout.direction}
      data-zoomed={zoom.scale > 1 || undefined}
      onClick={onClick}
      {...handlers}
    >
      {place.end === null ? (
        <div
          ref={spreadBox}
          className={`reader-spread${spread.length > 1 ? ' is-pair' : ''}`}
          style={
            zoom.scale > 1
              ? { transform: `translate(${zoom.x}px, ${zoom.y}px) scale(${zoom.scale})` }
              : undefined
          }
        >
          {spread.map((index) => (
            <ReaderPageImage
              key={`${index}:${images[index]}`}
              src={images[index]}
              index={index}
              eager
              onShape={noteShape}
            />
          ))}
        </div>
      ) : (
        <ChapterEndPanel end={place.end} previous={previous} next={next} isNewest={isNewest} />
      )}
    </div>
  );
}

interface ChapterEndPanelProps {
  end: 'after' | 'before';
  previous: ChapterRef | null;
  next: ChapterRef | null;
  isNewest: boolean;
}

/** Past the chapter's last page, or before its first: where turning once more leads. */
function ChapterEndPanel({ end, previous, next, isNewest }: ChapterEndPanelProps) {
  if (end === 'after') {
    return (
      <div className="panel reader-end" role="status">
        <h2 className="section-title">Chapter selesai</h2>
        {next ? (
          <Link to={readPath(next.id)} className="btn btn-primary">
            {`Lanjut ke Chapter ${chapterLabel(next.title)}`}
            <ChevronRight size={18} aria-hidden="true" />
          </Link>
        ) : isNewest ? (
          <p className="reader-latest">Ini chapter terbaru.</p>
        ) : null}
      </div>
    );
  }
  return (
    <div className="panel reader-end" role="status">
      <h2 className="section-title">Awal chapter</h2>
      {previous ? (
        <Link to={readPath(previous.id)} className="btn btn-secondary">
          <ChevronLeft size={18} aria-hidden="true" />
          {`Kembali ke Chapter ${chapterLabel(previous.title)}`}
        </Link>
      ) : null}
    </div>
  );
}
