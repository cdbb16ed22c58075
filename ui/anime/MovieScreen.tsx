import { useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useNavigate, useParams } from 'react-router';
import { Play } from 'lucide-react';
import { siteFailureOf } from '../../engine/apiError.ts';
import { genresQuery, movieDetailQuery, movieStreamsQuery } from '../../engine/queries.ts';
import { movieId, type InfoRow, type MovieDetail } from '../../engine/oploverz/index.ts';
import { durationText, statusText } from '../../engine/shared/index.ts';
import { recordWatch, toggleFavorite, useLibrary } from '../../library/index.ts';
import { finishedDownload, useDownloads } from '../../services/downloads.ts';
import {
  DetailHeader,
  downloadWatchPath,
  ErrorNotice,
  FavoriteButton,
  QueryStates,
  queryShow,
  RefreshNotice,
  ScreenFailure,
  GenreChips,
  ScreenSection,
} from '../components/index.ts';
import { EmbedPlayer } from '../player/EmbedPlayer.tsx';
import { MirrorChips } from '../player/MirrorChips.tsx';
import { DownloadEpisodeButton } from '../player/OfflineWatch.tsx';
import { PlayerBox, revealPlayerBox } from '../player/PlayerBox.tsx';
import { usePlayerShortcuts } from '../player/usePlayerShortcuts.ts';
import { useVideoFailure } from '../player/useVideoFailure.ts';
import { VideoPlayer } from '../player/VideoPlayer.tsx';

/** One movie of the second site: its facts first, its player once the user presses play. */
export function MovieScreen() {
  const { slug = '' } = useParams();
  const movie = useQuery(movieDetailQuery(slug));
  // A downloaded movie still plays, from its file, when its site cannot be reached.
  const downloaded = finishedDownload(useDownloads().data, 'episode', movieId(slug));
  return (
    <QueryStates
      query={movie}
      skeleton={<div className="skeleton movie-skeleton" aria-hidden="true" />}
      renderFailure={(failure) => (
        <ScreenFailure heading="Movie" home="/" failure={failure}>
          {downloaded ? (
            <Link to={downloadWatchPath(downloaded.itemId)} className="btn btn-sm btn-primary">
              <Play size={14} aria-hidden="true" /> Putar dari file unduhan
            </Link>
          ) : null}
        </ScreenFailure>
      )}
    >
      {(data) => (
        <MovieView movie={data} id={movieId(slug)} downloadedId={downloaded?.itemId ?? null} />
      )}
    </QueryStates>
  );
}

const infoValue = (info: readonly InfoRow[], label: InfoRow['label']) =>
  info.find((row) => row.label === label)?.value ?? null;

const joined = (parts: readonly (string | null)[]) => parts.filter(Boolean).join(' · ');

interface MovieViewProps {
  movie: MovieDetail;
  id: string;
  /** The item id of the movie's finished download, which plays in place of the site's stream. */
  downloadedId: string | null;
}

function MovieView({ movie, id, downloadedId }: MovieViewProps) {
  const [selected, setSelected] = useState<number | null>(null);
  const navigate = useNavigate();
  const watchedBefore = useLibrary((library) => library.history.some((row) => row.animeId === id));
  const isFavorite = useLibrary((library) => library.favorites.some((row) => row.animeId === id));
  const genres = useQuery(genresQuery);
  const shownGenres = useMemo(() => {
    if (!genres.data) return movie.genres;
    const known = new Set(genres.data.map((genre) => genre.id));
    return movie.genres.filter((genre) => known.has(genre.id));
  }, [genres.data, movie.genres]);

  const status = infoValue(movie.info, 'Status');
  const duration = infoValue(movie.info, 'Duration');
  const facts = joined([
    infoValue(movie.info, 'Type'),
    status ? statusText(status) : null,
    duration ? durationText(duration, false) : null,
  ]);
  const made = joined([infoValue(movie.info, 'Studio'), infoValue(movie.info, 'Season')]);

  const play = () => {
    recordWatch(id, movie.title, movie.posterUrl, id, 'Movie');
    if (downloadedId) void navigate(downloadWatchPath(downloadedId));
    else setSelected(0);
  };

  return (
    <div className="movie-screen">
      {selected !== null && movie.episodeUrl ? (
        <MoviePlayer
          episodeUrl={movie.episodeUrl}
          id={id}
          title={movie.title}
          posterUrl={movie.posterUrl}
          selected={selected}
          onSelect={setSelected}
        />
      ) : null}
      <DetailHeader posterUrl={movie.posterUrl} title={movie.title} flush={selected === null}>
        {facts ? <p className="movie-facts">{facts}</p> : null}
        {made ? <p className="movie-made">{made}</p> : null}
        {shownGenres.length > 0 ? (
          <div className="detail-genres">
            <GenreChips genres={shownGenres} />
          </div>
        ) : null}
        <div className="detail-buttons">
          {movie.episodeUrl && selected === null ? (
            <button type="button" className="btn btn-primary" onClick={play}>
              <Play size={18} fill="currentColor" aria-hidden="true" />
              {watchedBefore ? 'Tonton lagi' : 'Tonton movie'}
            </button>
          ) : null}
          <FavoriteButton
            isFavorite={isFavorite}
            onToggle={() => toggleFavorite(id, movie.title, movie.posterUrl, null, null)}
          />
        </div>
        {movie.episodeUrl ? null : <p className="movie-missing">Video movie ini belum tersedia.</p>}
      </DetailHeader>
      {movie.synopsis.length > 0 ? (
        <ScreenSection title="Sinopsis" className="movie-synopsis">
          <div className="synopsis">
            {movie.synopsis.map((paragraph, index) => (
              <p key={index}>{paragraph}</p>
            ))}
          </div>
        </ScreenSection>
      ) : null}
    </div>
  );
}

interface MoviePlayerProps {
  episodeUrl: string;
  id: string;
  title: string;
  posterUrl: string | null;
  selected: number;
  onSelect: (index: number) => void;
}

/**
 * The movie's players. A direct video that fails has the whole list fetched once more; a second
 * failure, or a new list that gives the same address again, shows the failure text in place of
 * the player until the user picks a mirror.
 */
function MoviePlayer({ episodeUrl, id, title, posterUrl, selected, onSelect }: MoviePlayerProps) {
  const streams = useQuery(movieStreamsQuery(episodeUrl, true));
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, null);

  const entries = streams.data ?? [];
  const entry = entries[selected] ?? entries[0];
  const video = useVideoFailure(streams, entry?.source.kind === 'video' ? entry.source.url : null);
  const showFailed = video.failed;

  const choose = (index: number) => {
    video.clear();
    onSelect(index);
    revealPlayerBox(box.current);
  };

  const lookup = queryShow(streams);
  let content;
  if (lookup.state === 'loading') content = <p className="player-message">Memuat pemutar…</p>;
  else if (lookup.state === 'failed') {
    content = (
      <ErrorNotice
        message={lookup.error.message}
        onRetry={() => void streams.refetch()}
        site={siteFailureOf(lookup.error)}
        spacing={0}
        style={{ margin: '0 24px' }}
      />
    );
  } else if (entry.source.kind === 'video' && !showFailed) {
    const url = entry.source.url;
    content = (
      <VideoPlayer
        key={url}
        src={url}
        progressKey={id}
        nextEpisodeId={null}
        onError={() => video.onError(url)}
        title={title}
      />
    );
  } else if (showFailed) {
    content = <p className="player-message">Video tidak bisa diputar. Coba server lain.</p>;
  } else {
    content = <EmbedPlayer key={entry.source.url} src={entry.source.url} title={title} />;
  }

  return (
    <section className="movie-player" aria-label="Pemutar">
      <PlayerBox ref={box}>{content}</PlayerBox>
      {lookup.state === 'ready' && lookup.refreshFailed ? (
        <RefreshNotice onRetry={() => void streams.refetch()} busy={streams.isFetching} />
      ) : null}
      {entries.length > 1 ? (
        <div className="movie-mirrors">
          <span className="movie-mirrors-label">Server</span>
          <MirrorChips
            addresses={entries.map((stream) => stream.embedUrl)}
            selected={selected}
            onChoose={choose}
          />
        </div>
      ) : null}
      <p className="player-source">Diputar dari oploverz.</p>
      {lookup.state === 'ready' ? (
        <DownloadEpisodeButton
          key={entry.source.url}
          fields={{ episodeId: id, animeId: null, title, number: '1', poster: posterUrl }}
          videoUrl={entry.source.kind === 'video' ? entry.source.url : null}
        />
      ) : null}
    </section>
  );
}
