import { BookOpen, History, Play } from 'lucide-react';
import {
  removeHistory,
  removeReading,
  useLibrary,
  type HistoryEntry,
  type ReadingEntry,
} from '../../library/index.ts';
import {
  animePath,
  clockText,
  EmptyState,
  episodeNumberOf,
  EpisodeTrack,
  mangaPath,
  readPath,
  relativeTime,
  watchPath,
} from '../components/index.ts';
import { HistoryRow } from './HistoryRow.tsx';

function AnimeHistoryRow({ entry }: { entry: HistoryEntry }) {
  const progress = useLibrary((library) => library.progress[entry.episodeId] ?? null);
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

/** The anime the user watched, newest first, each at the episode they stopped at. */
export function AnimeHistoryList() {
  const history = useLibrary((library) => library.history);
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
    <ul className="history-list" aria-label="Riwayat anime">
      {history.map((entry) => (
        <AnimeHistoryRow key={entry.animeId} entry={entry} />
      ))}
    </ul>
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
    <ul className="history-list" aria-label="Riwayat komik">
      {reading.map((entry) => (
        <MangaHistoryRow key={entry.mangaId} entry={entry} />
      ))}
    </ul>
  );
}
