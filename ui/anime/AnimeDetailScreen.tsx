import { useEffect, useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useParams } from 'react-router';
import { Play, Star } from 'lucide-react';
import { animeDetailQuery } from '../../engine/queries.ts';
import type { AnimeDetail } from '../../engine/otakudesu/index.ts';
import { durationText, episodeLabel, statusText } from '../../engine/shared/index.ts';
import { setSeenEpisodeCount, toggleFavorite, useLibrary } from '../../library/index.ts';
import {
  DetailHeader,
  EpisodeGrid,
  FavoriteButton,
  QueryStates,
  ScreenFailure,
  GenreChips,
  ScreenSection,
  watchPath,
} from '../components/index.ts';
import { useGridDownloads } from '../downloads/useGridDownloads.ts';
import { RelatedAnime } from './RelatedAnime.tsx';

/** One series of the primary site: its facts, its episodes with the user's marks, its kin. */
export function AnimeDetailScreen() {
  const { animeId = '' } = useParams();
  const detail = useQuery(animeDetailQuery(animeId));
  const shownId = detail.data?.id;
  const episodeCount = detail.data?.episodes.length;

  useEffect(() => {
    if (shownId !== undefined && episodeCount !== undefined) {
      setSeenEpisodeCount(shownId, episodeCount);
    }
  }, [shownId, episodeCount]);

  return (
    <QueryStates
      query={detail}
      screen="detail"
      skeleton={<AnimeDetailSkeleton />}
      renderFailure={(failure) => <ScreenFailure heading="Anime" home="/" failure={failure} />}
    >
      {(anime) => <AnimeDetailView anime={anime} />}
    </QueryStates>
  );
}

function AnimeDetailView({ anime }: { anime: AnimeDetail }) {
  const downloads = useGridDownloads('episode', anime);
  const history = useLibrary((library) =>
    library.history.find((entry) => entry.animeId === anime.id),
  );
  const isFavorite = useLibrary((library) =>
    library.favorites.some((entry) => entry.animeId === anime.id),
  );
  const watchedIds = useLibrary((library) => library.watchedEpisodeIds);
  const watched = useMemo(() => new Set(watchedIds), [watchedIds]);
  const { episodes } = anime;
  const watchedCount = episodes.filter((episode) => watched.has(episode.id)).length;

  const oldest = episodes.at(-1);
  const newest = episodes.at(0);
  const target = history
    ? { id: history.episodeId, text: `Lanjut Ep ${episodeLabel(history.episodeTitle)}` }
    : oldest
      ? { id: oldest.id, text: `Tonton Ep ${episodeLabel(oldest.title)}` }
      : null;
  const studiosAndAired = [anime.studios, anime.aired].filter(Boolean).join(' · ');

  return (
    <div className="anime-detail">
      <DetailHeader posterUrl={anime.posterUrl} title={anime.title}>
        {anime.japaneseTitle ? <p className="detail-subtitle">{anime.japaneseTitle}</p> : null}
        <MetaRow anime={anime} />
        {studiosAndAired ? <p className="detail-line">{studiosAndAired}</p> : null}
        {anime.genres.length > 0 ? (
          <div className="detail-genres">
            <GenreChips genres={anime.genres} />
          </div>
        ) : null}
        <div className="detail-buttons">
          {target ? (
            <Link to={watchPath(target.id)} className="btn btn-primary">
              <Play size={18} fill="currentColor" aria-hidden="true" />
              {target.text}
            </Link>
          ) : null}
          {newest && newest.id !== target?.id ? (
            <Link to={watchPath(newest.id)} className="btn btn-secondary">
              Terbaru: Ep {episodeLabel(newest.title)}
            </Link>
          ) : null}
          <FavoriteButton
            isFavorite={isFavorite}
            onToggle={() =>
              toggleFavorite(anime.id, anime.title, anime.posterUrl, episodes.length, null)
            }
          />
        </div>
      </DetailHeader>

      <div className={anime.synopsis.length > 0 ? 'detail-body' : 'detail-body is-single'}>
        {anime.synopsis.length > 0 ? (
          <ScreenSection title="Sinopsis">
            <div className="synopsis">
              {anime.synopsis.map((paragraph, index) => (
                <p key={index}>{paragraph}</p>
              ))}
            </div>
          </ScreenSection>
        ) : null}
        <ScreenSection
          title="Daftar episode"
          action={
            episodes.length > 0 ? (
              <span className="episode-count">
                {watchedCount} dari {episodes.length} ditonton
              </span>
            ) : undefined
          }
        >
          {episodes.length > 0 ? (
            <>
              <div
                className="watched-bar"
                role="progressbar"
                aria-label="Episode ditonton"
                aria-valuenow={watchedCount}
                aria-valuemin={0}
                aria-valuemax={episodes.length}
              >
                <span style={{ width: `${(watchedCount / episodes.length) * 100}%` }} />
              </div>
              <div className="detail-grid">
                <EpisodeGrid
                  items={episodes}
                  marked={watched}
                  currentId={history?.episodeId ?? null}
                  downloads={downloads}
                />
              </div>
            </>
          ) : (
            <p className="detail-empty">Belum ada episode.</p>
          )}
        </ScreenSection>
      </div>

      <RelatedAnime title={anime.title} animeId={anime.id} />
    </div>
  );
}

/** Score badge, then type, status, episode total and duration, dot-separated. */
function MetaRow({ anime }: { anime: AnimeDetail }) {
  const items = [
    anime.type,
    anime.status ? statusText(anime.status) : null,
    anime.totalEpisodes && /\d/.test(anime.totalEpisodes) ? `${anime.totalEpisodes} episode` : null,
    anime.duration ? durationText(anime.duration) : null,
  ].filter((item): item is string => Boolean(item));
  if (!anime.score && items.length === 0) return null;
  return (
    <div className="detail-meta">
      {anime.score ? (
        <span className="score-badge">
          <Star size={13} fill="currentColor" aria-label="Skor" role="img" />
          {anime.score}
        </span>
      ) : null}
      {items.map((item, index) => (
        <span
          key={index}
          className={index === 0 && !anime.score ? 'meta-item' : 'meta-item has-dot'}
        >
          {item}
        </span>
      ))}
    </div>
  );
}

function AnimeDetailSkeleton() {
  return (
    <div className="detail-skeleton" aria-hidden="true">
      <div className="skeleton detail-skeleton-poster" />
      <div className="detail-skeleton-lines">
        <div className="skeleton" style={{ width: '66%', height: 32 }} />
        <div className="skeleton" style={{ width: '33%', height: 16 }} />
        <div className="skeleton" style={{ width: '50%', height: 16 }} />
        <div className="detail-skeleton-buttons">
          <div className="skeleton" style={{ width: 160, height: 40 }} />
          <div className="skeleton" style={{ width: 144, height: 40 }} />
        </div>
      </div>
    </div>
  );
}
