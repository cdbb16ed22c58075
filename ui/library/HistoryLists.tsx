import { Fragment, type ReactNode } from 'react';
import { BookOpen, History, Play } from 'lucide-react';
import {
  removeHistory,
  removeReading,
  useLibrary,
  type HistoryEntry,
  type LibraryState,
  type ProgressEntry,
  type ReadingEntry,
} from '../../library/index.ts';
import { episodeNumberOf } from '../../engine/shared/index.ts';
import {
  animePath,
  clockText,
  EmptyState,
  EpisodeTrack,
  mangaPath,
  Pager,
  readPath,
  relativeTime,
  ScreenDrawn,
  usePageParam,
  usePageScroll,
  watchPath,
} from '../components/index.ts';
import { HistoryRow } from './HistoryRow.tsx';

/** Rows on one page of a history list: whole rows of one, two and three columns. */
const ROWS_PER_PAGE = 24;

interface HistoryPagesProps<T> {
  label: string;
  entries: readonly T[];
  keyOf: (entry: T) => string;
  renderRow: (entry: T) => ReactNode;
}

/**
 * A history list a page at a time, the page in the address. A page past the end, as when the
 * last row of the last page was removed, shows the last page.
 */
function HistoryPages<T>({ label, entries, keyOf, renderRow }: HistoryPagesProps<T>) {
  const [asked, goTo] = usePageParam();
  const pageCount = Math.ceil(entries.length / ROWS_PER_PAGE);
  const page = Math.min(asked, pageCount);
  const list = usePageScroll<HTMLUListElement>(page);
  const start = (page - 1) * ROWS_PER_PAGE;
  return (
    <>
      <ul ref={list} className="history-list" aria-label={label}>
        {entries.slice(start, start + ROWS_PER_PAGE).map((entry) => (
          <Fragment key={keyOf(entry)}>{renderRow(entry)}</Fragment>
        ))}
      </ul>
      {pageCount > 1 ? (
        <Pager
          current={page}
          total={pageCount}
          hasPrevious={page > 1}
          hasNext={page < pageCount}
          onPrevious={() => goTo(page - 1)}
          onNext={() => goTo(page + 1)}
        />
      ) : null}
    </>
  );
}

function AnimeHistoryRow({
  entry,
  progress,
}: {
  entry: HistoryEntry;
  progress: ProgressEntry | null;
}) {
  const path = animePath(entry.animeId);
  return (
    <HistoryRow
      title={entry.animeTitle}
      posterUrl={entry.posterUrl}
      titlePath={path}
      meta={`${entry.episodeTitle} · ${relativeTime(entry.watchedAt)}`}
      detail={
        <div className="history-row-track">
          <EpisodeTrack current={episodeNumberOf(entry.episodeTitle)} progress={progress} />
          {progress ? (
            <span className="history-row-clock">
              {`${clockText(progress.position)} / ${clockText(progress.duration)}`}
            </span>
          ) : null}
        </div>
      }
      continuePath={watchPath(entry.episodeId)}
      continueIcon={<Play size={16} fill="currentColor" aria-hidden="true" />}
      continueLabel={`Lanjut ${entry.animeTitle} ${entry.episodeTitle}`}
      onRemove={() => removeHistory(entry.animeId)}
    />
  );
}

type WatchedParts = readonly [LibraryState['history'], LibraryState['progress']];

const watchedParts = (library: LibraryState): WatchedParts => [library.history, library.progress];
const sameParts = (a: WatchedParts, b: WatchedParts) => a[0] === b[0] && a[1] === b[1];

/** The anime the user watched, newest first, each at the episode they stopped at. */
export function AnimeHistoryList() {
  const [history, progress] = useLibrary(watchedParts, sameParts);
  if (history.length === 0) {
    return (
      <EmptyState
        icon={History}
        title="Belum ada riwayat anime"
        body="Episode yang kamu tonton akan muncul di sini, lengkap dengan posisi terakhirnya."
      />
    );
  }
  return (
    <>
      <HistoryPages
        label="Riwayat anime"
        entries={history}
        keyOf={(entry) => entry.animeId}
        renderRow={(entry) => (
          <AnimeHistoryRow entry={entry} progress={progress[entry.episodeId] ?? null} />
        )}
      />
      <ScreenDrawn screen="history" />
    </>
  );
}

function MangaHistoryRow({ entry }: { entry: ReadingEntry }) {
  return (
    <HistoryRow
      title={entry.title}
      posterUrl={entry.posterUrl}
      titlePath={mangaPath(entry.mangaId)}
      meta={`${entry.chapterTitle} · ${relativeTime(entry.readAt)}`}
      detail={
        entry.page > 0 ? <p className="history-row-page">{`Halaman ${entry.page + 1}`}</p> : null
      }
      continuePath={readPath(entry.chapterId)}
      continueIcon={<BookOpen size={16} aria-hidden="true" />}
      continueLabel={`Lanjut ${entry.title} ${entry.chapterTitle}`}
      onRemove={() => removeReading(entry.mangaId)}
    />
  );
}

/** The manga the user read, newest first, each at the chapter and page they stopped at. */
export function MangaHistoryList() {
  const reading = useLibrary((library) => library.reading);
  if (reading.length === 0) {
    return (
      <EmptyState
        icon={BookOpen}
        title="Belum ada riwayat komik"
        body="Chapter yang kamu baca akan muncul di sini, lengkap dengan halaman terakhirnya."
      />
    );
  }
  return (
    <HistoryPages
      label="Riwayat komik"
      entries={reading}
      keyOf={(entry) => entry.mangaId}
      renderRow={(entry) => <MangaHistoryRow entry={entry} />}
    />
  );
}
