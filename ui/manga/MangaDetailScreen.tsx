import { Fragment, useEffect, useMemo } from 'react';
import { Link, useParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { BookOpen } from 'lucide-react';
import type { MangaDetail } from '../../engine/komiku/index.ts';
import { mangaDetailQuery } from '../../engine/queries.ts';
import { chapterLabel, mangaStatusText } from '../../engine/shared/index.ts';
import {
  setSeenChapterCount,
  toggleMangaFavorite,
  useLibrary,
  type ReadingEntry,
} from '../../library/index.ts';
import { useGridDownloads } from '../downloads/useGridDownloads.ts';
import {
  DetailHeader,
  EpisodeGrid,
  FavoriteButton,
  QueryStates,
  ScreenFailure,
  readPath,
} from '../components/index.ts';

interface ReadingAction {
  label: string;
  chapterId: string;
}

/**
 * The reading buttons: continue from the reading row, else start at the oldest chapter; and the
 * newest chapter, unless it is where the first button already leads.
 */
export function readingActions(
  chapters: MangaDetail['chapters'],
  row: ReadingEntry | undefined,
): { primary: ReadingAction | null; newest: ReadingAction | null } {
  const newestChapter = chapters.at(0);
  const oldestChapter = chapters.at(-1);
  const primary = row
    ? { label: `Lanjut Ch ${chapterLabel(row.chapterTitle)}`, chapterId: row.chapterId }
    : oldestChapter
      ? { label: 'Mulai baca', chapterId: oldestChapter.id }
      : null;
  const newest =
    newestChapter && newestChapter.id !== primary?.chapterId
      ? { label: `Terbaru: Ch ${chapterLabel(newestChapter.title)}`, chapterId: newestChapter.id }
      : null;
  return { primary, newest };
}

function DetailSkeleton() {
  return (
    <div className="manga-detail-skeleton" aria-hidden="true">
      <div className="skeleton manga-detail-skeleton-poster" />
      <div className="manga-detail-skeleton-lines">
        <div className="skeleton manga-detail-skeleton-title" />
        <div className="skeleton manga-detail-skeleton-line" />
        <div className="manga-detail-skeleton-buttons">
          <div className="skeleton" />
          <div className="skeleton" />
        </div>
      </div>
    </div>
  );
}

/** One title of the manga site: its data, reading buttons, favorite switch and chapters. */
export function MangaDetailScreen() {
  const { mangaId = '' } = useParams();
  const detail = useQuery(mangaDetailQuery(mangaId));
  const shownId = detail.data?.id;
  const chapterCount = detail.data?.chapters.length;

  useEffect(() => {
    if (shownId !== undefined && chapterCount !== undefined) {
      setSeenChapterCount(shownId, chapterCount);
    }
  }, [shownId, chapterCount]);

  return (
    <QueryStates
      query={detail}
      screen="manga-detail"
      skeleton={<DetailSkeleton />}
      renderFailure={(failure) => <ScreenFailure heading="Komik" home="/manga" failure={failure} />}
    >
      {(manga) => <MangaDetailView manga={manga} />}
    </QueryStates>
  );
}

function MangaDetailView({ manga }: { manga: MangaDetail }) {
  const row = useLibrary((library) => library.reading.find((r) => r.mangaId === manga.id));
  const downloads = useGridDownloads('chapter', manga);
  const readIds = useLibrary((library) => library.readChapterIds);
  const isFavorite = useLibrary((library) =>
    library.mangaFavorites.some((favorite) => favorite.mangaId === manga.id),
  );
  const read = useMemo(() => new Set(readIds), [readIds]);
  const readCount = manga.chapters.filter((chapter) => read.has(chapter.id)).length;
  const { primary, newest } = readingActions(manga.chapters, row);
  const status = manga.status === null ? null : mangaStatusText(manga.status);
  const meta = [manga.type, status, manga.author].filter((item) => item !== null);

  const toggleFavorite = () =>
    toggleMangaFavorite(manga.id, manga.title, manga.posterUrl, manga.chapters.length, null);

  return (
    <div className="manga-detail">
      <DetailHeader posterUrl={manga.posterUrl} title={manga.title}>
        {manga.altTitle ? <p className="detail-subtitle">{manga.altTitle}</p> : null}
        {meta.length > 0 ? (
          <p className="detail-meta">
            {meta.map((item, index) => (
              <Fragment key={index}>
                {index > 0 ? <span className="detail-meta-dot" aria-hidden="true" /> : null}
                <span>{item}</span>
              </Fragment>
            ))}
          </p>
        ) : null}
        {manga.readingDirection ? (
          <p className="detail-line">{`Arah baca: ${manga.readingDirection}`}</p>
        ) : null}
        {manga.genres.length > 0 ? (
          <ul aria-label="Genre" className="genre-chips detail-genres">
            {manga.genres.map((genre) => (
              <li key={genre} className="genre-chip">
                {genre}
              </li>
            ))}
          </ul>
        ) : null}
        <div className="detail-buttons">
          {primary ? (
            <Link to={readPath(primary.chapterId)} className="btn btn-primary">
              <BookOpen size={18} aria-hidden="true" />
              {primary.label}
            </Link>
          ) : null}
          {newest ? (
            <Link to={readPath(newest.chapterId)} className="btn btn-secondary">
              {newest.label}
            </Link>
          ) : null}
          <FavoriteButton isFavorite={isFavorite} onToggle={toggleFavorite} />
        </div>
      </DetailHeader>
      <div className={manga.synopsis ? 'detail-body' : 'detail-body is-single'}>
        {manga.synopsis ? (
          <section className="detail-synopsis" aria-labelledby="manga-synopsis">
            <h2 id="manga-synopsis" className="section-title">
              Sinopsis
            </h2>
            <p>{manga.synopsis}</p>
          </section>
        ) : null}
        <section className="detail-list" aria-labelledby="manga-chapters">
          <div className="screen-section-header">
            <h2 id="manga-chapters" className="section-title">
              Daftar chapter
            </h2>
            {manga.chapters.length > 0 ? (
              <span className="detail-count">{`${readCount} dari ${manga.chapters.length} dibaca`}</span>
            ) : null}
          </div>
          {manga.chapters.length === 0 ? (
            <p className="detail-empty">Belum ada chapter.</p>
          ) : (
            <EpisodeGrid
              items={manga.chapters}
              marked={read}
              currentId={row?.chapterId ?? null}
              kind="chapter"
              downloads={downloads}
            />
          )}
        </section>
      </div>
    </div>
  );
}
