import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Link, useNavigate, useParams } from 'react-router';
import { ArrowLeft, ChevronLeft, ChevronRight } from 'lucide-react';
import {
  animeDetailQuery,
  episodeFallbackQuery,
  episodeQuery,
  streamQuery,
} from '../../engine/queries.ts';
import {
  chooseServer,
  type AnimeDetail,
  type EpisodeDetail,
  type StreamServer,
} from '../../engine/otakudesu/index.ts';
import type { StreamSource } from '../../engine/shared/index.ts';
import { recordWatch, setSeenEpisodeCount, useLibrary } from '../../library/index.ts';
import {
  animePath,
  EpisodeTrack,
  ErrorNotice,
  episodeNumberOf,
  watchPath,
} from '../components/index.ts';
import { EpisodeGrid } from '../anime/EpisodeGrid.tsx';
import { EmbedPlayer } from './EmbedPlayer.tsx';
import { MirrorChips } from './MirrorChips.tsx';
import { PlayerBox } from './PlayerBox.tsx';
import { fallbackNumberOf, playerBoxContent } from './playerBox.ts';
import { usePlayerShortcuts } from './usePlayerShortcuts.ts';
import { useVideoFailure } from './useVideoFailure.ts';
import { VideoPlayer } from './VideoPlayer.tsx';

/** One episode of the primary site: its player, its servers, and the series around it. */
export function WatchScreen() {
  const { episodeId = '' } = useParams();
  const episode = useQuery(episodeQuery(episodeId));
  if (episode.isPending) return <WatchSkeleton />;
  if (episode.isError) {
    return <ErrorNotice message={episode.error.message} onRetry={() => void episode.refetch()} />;
  }
  return <WatchView episode={episode.data} />;
}

function WatchView({ episode }: { episode: EpisodeDetail }) {
  const navigate = useNavigate();
  const anime = useQuery(animeDetailQuery(episode.animeId));
  const preferredQuality = useLibrary((library) => library.preferredQuality);
  const [chosen, setChosen] = useState<StreamServer | null>(null);
  const [fallbackMirror, setFallbackMirror] = useState<number | null>(null);

  const activeServer = useMemo(
    () =>
      chosen ?? (episode.defaultStreamUrl ? null : chooseServer(episode.servers, preferredQuality)),
    [chosen, episode, preferredQuality],
  );
  const stream = useQuery(streamQuery(activeServer));
  const fallbackNumber = fallbackNumberOf(episode.title);
  const fallbackOffered = anime.data !== undefined && fallbackNumber !== null;
  const fallback = useQuery(
    episodeFallbackQuery(anime.data?.title, fallbackNumber, fallbackMirror !== null),
  );

  useEffect(() => {
    if (!anime.data) return;
    const { id, title, posterUrl, episodes } = anime.data;
    const listed = episodes.find((entry) => entry.id === episode.id);
    recordWatch(id, title, posterUrl, episode.id, listed?.title || episode.title);
    setSeenEpisodeCount(id, episodes.length);
  }, [episode, anime.data]);

  const playable: StreamSource | null = activeServer
    ? (stream.data ?? null)
    : episode.defaultStreamUrl
      ? { kind: 'embed', url: episode.defaultStreamUrl }
      : null;
  const video = useVideoFailure(stream, stream.data?.url ?? null);
  const content = playerBoxContent({
    activeServer,
    stream,
    failed: video.failed,
    playable,
    fallbackMirror,
    fallback,
  });

  const clearFlags = video.clear;
  const chooseServerChip = (server: StreamServer) => {
    setChosen(server);
    setFallbackMirror(null);
    clearFlags();
  };
  const backToDefault = () => {
    setChosen(null);
    setFallbackMirror(null);
    clearFlags();
  };
  const retryResolution = () => {
    clearFlags();
    void stream.refetch();
  };

  const { nextEpisodeId, prevEpisodeId } = episode;
  const openNext = useMemo(
    () => (nextEpisodeId ? () => void navigate(watchPath(nextEpisodeId)) : null),
    [navigate, nextEpisodeId],
  );
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, openNext);

  const qualities = [...new Set(episode.servers.map((server) => server.quality))];
  const showServers = qualities.length > 0 || fallbackOffered;
  const inFallback = fallbackMirror !== null;

  return (
    <div className="watch-screen">
      <div className="watch-main">
        <PlayerBox ref={box}>
          {content.kind === 'message' ? (
            <p className="player-message">{content.text}</p>
          ) : content.kind === 'error' ? (
            <ErrorNotice
              message={content.message}
              onRetry={content.retry ? retryResolution : undefined}
              spacing={0}
              style={{ margin: '0 24px' }}
            />
          ) : content.kind === 'fallback-error' ? (
            <ErrorNotice
              message={content.message}
              onRetry={() => void fallback.refetch()}
              spacing={0}
              style={{ margin: '0 24px' }}
            />
          ) : content.kind === 'video' ? (
            <VideoPlayer
              key={content.url}
              src={content.url}
              progressKey={episode.id}
              nextEpisodeId={nextEpisodeId}
              onError={() => video.onError(content.url)}
            />
          ) : content.kind === 'embed' ? (
            <EmbedPlayer key={content.url} src={content.url} title={episode.title} />
          ) : (
            <EmbedPlayer key={content.url} src={content.url} title={content.title} />
          )}
        </PlayerBox>
        {content.kind === 'fallback-embed' ? (
          <p className="player-source">Diputar dari oploverz: {content.title}</p>
        ) : null}

        <div className="watch-heading">
          <div className="watch-title-block">
            <h1 className="watch-title">{episode.title}</h1>
            <WatchTrack episode={episode} />
            {episode.animeId ? (
              <Link to={animePath(episode.animeId)} className="link-quiet watch-series-link">
                <ArrowLeft size={16} aria-hidden="true" />
                {anime.data ? `${anime.data.title} · semua episode` : 'Semua episode'}
              </Link>
            ) : null}
          </div>
          <nav className="watch-nav" aria-label="Navigasi episode">
            {prevEpisodeId ? (
              <Link to={watchPath(prevEpisodeId)} className="btn btn-secondary">
                <ChevronLeft size={18} aria-hidden="true" /> Sebelumnya
              </Link>
            ) : null}
            {nextEpisodeId ? (
              <Link to={watchPath(nextEpisodeId)} className="btn btn-primary">
                Berikutnya <ChevronRight size={18} aria-hidden="true" />
              </Link>
            ) : null}
          </nav>
        </div>
      </div>

      <aside className="watch-side">
        {showServers ? (
          <ServerPanel
            servers={episode.servers}
            qualities={qualities}
            activeToken={inFallback ? null : (activeServer?.token ?? null)}
            onChoose={chooseServerChip}
            fallbackOffered={fallbackOffered}
            fallbackMirror={fallbackMirror}
            fallbackStreams={inFallback ? (fallback.data?.streams ?? null) : null}
            onFallback={setFallbackMirror}
            canGoBack={(chosen !== null || inFallback) && episode.defaultStreamUrl !== null}
            onBackToDefault={backToDefault}
          />
        ) : null}
        {anime.data && anime.data.episodes.length > 1 ? (
          <EpisodePanel anime={anime.data} currentId={episode.id} />
        ) : null}
      </aside>
    </div>
  );
}

/** Where this episode stands in its series, with its saved position. */
function WatchTrack({ episode }: { episode: EpisodeDetail }) {
  const progress = useLibrary((library) => library.progress[episode.id]);
  const { nextEpisodeId } = episode;
  const nextIsOut = useLibrary(
    (library) => nextEpisodeId !== null && !library.watchedEpisodeIds.includes(nextEpisodeId),
  );
  return (
    <div className="watch-track">
      <EpisodeTrack
        current={episodeNumberOf(episode.title)}
        progress={progress}
        hasNext={nextIsOut}
      />
    </div>
  );
}

interface ServerPanelProps {
  servers: readonly StreamServer[];
  qualities: readonly string[];
  activeToken: string | null;
  onChoose: (server: StreamServer) => void;
  fallbackOffered: boolean;
  fallbackMirror: number | null;
  /** The second site's players while it is in use and its lookup found them. */
  fallbackStreams: readonly string[] | null;
  onFallback: (index: number) => void;
  canGoBack: boolean;
  onBackToDefault: () => void;
}

function ServerPanel(props: ServerPanelProps) {
  const { servers, qualities, activeToken, onChoose, fallbackMirror, fallbackStreams } = props;
  return (
    <section className="panel watch-panel" aria-labelledby="server-panel-title">
      <h2 id="server-panel-title" className="watch-panel-title">
        Server
      </h2>
      <p className="watch-panel-hint">Ganti server kalau video tidak berjalan.</p>
      <div className="server-rows">
        {qualities.map((quality) => (
          <div key={quality} className="server-row">
            <span className="server-quality">{quality}</span>
            <div className="server-chips">
              {servers
                .filter((server) => server.quality === quality)
                .map((server) => (
                  <button
                    key={server.token}
                    type="button"
                    className="chip"
                    aria-pressed={server.token === activeToken}
                    onClick={() => onChoose(server)}
                  >
                    {server.name}
                  </button>
                ))}
            </div>
          </div>
        ))}
        {props.fallbackOffered ? (
          <div className="server-row is-fallback">
            <span className="server-quality">Cadangan</span>
            <div className="server-chips">
              {fallbackStreams ? (
                <MirrorChips
                  addresses={fallbackStreams}
                  selected={fallbackMirror}
                  onChoose={props.onFallback}
                />
              ) : (
                <button
                  type="button"
                  className="chip"
                  aria-pressed={fallbackMirror !== null}
                  onClick={() => props.onFallback(0)}
                >
                  oploverz
                </button>
              )}
            </div>
          </div>
        ) : null}
      </div>
      {props.canGoBack ? (
        <button
          type="button"
          className="btn btn-sm btn-ghost server-default"
          onClick={props.onBackToDefault}
        >
          Kembali ke pemutar default
        </button>
      ) : null}
    </section>
  );
}

function EpisodePanel({ anime, currentId }: { anime: AnimeDetail; currentId: string }) {
  const watchedIds = useLibrary((library) => library.watchedEpisodeIds);
  const watched = useMemo(() => new Set(watchedIds), [watchedIds]);
  return (
    <section className="panel watch-panel" aria-labelledby="episode-panel-title">
      <h2 id="episode-panel-title" className="watch-panel-title">
        Episode
      </h2>
      <EpisodeGrid items={anime.episodes} marked={watched} currentId={currentId} />
    </section>
  );
}

function WatchSkeleton() {
  return (
    <div className="watch-screen" aria-hidden="true">
      <div className="watch-main">
        <div className="skeleton player-skeleton" />
      </div>
      <div className="watch-side">
        <div className="skeleton side-skeleton" />
      </div>
    </div>
  );
}
