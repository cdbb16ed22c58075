import { useCallback, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Link, Navigate, useNavigate, useParams } from 'react-router';
import { ArrowLeft, ChevronLeft, ChevronRight } from 'lucide-react';
import { movieSlugOf } from '../../engine/oploverz/index.ts';
import { episodeQuery } from '../../engine/queries.ts';
import type { AnimeDetail, EpisodeDetail, StreamServer } from '../../engine/otakudesu/index.ts';
import { episodeNumberOf, type LinkRef } from '../../engine/shared/index.ts';
import { useLibrary } from '../../library/index.ts';
import {
  animePath,
  EpisodeGrid,
  EpisodeTrack,
  ErrorNotice,
  QueryStates,
  RefreshNotice,
  ScreenFailure,
  watchPath,
} from '../components/index.ts';
import type { Download } from '../../bridge/index.ts';
import { downloadsQuery, findDownload, useDownloads } from '../../services/downloads.ts';
import { EmbedPlayer } from './EmbedPlayer.tsx';
import { DownloadEpisodeButton, OfflineWatchView } from './OfflineWatch.tsx';
import { PlayerBox, revealPlayerBox } from './PlayerBox.tsx';
import { usePrefetchEpisode } from './prefetchEpisode.ts';
import type { QualityChoice } from './PlayerControls.tsx';
import { sameNameServers, sameServer, qualitiesOf } from './servers.ts';
import { ServerPanel } from './ServerPanel.tsx';
import { usePlayerShortcuts } from './usePlayerShortcuts.ts';
import { useSkipIntervals } from './useSkipIntervals.ts';
import { useWatchSession } from './useWatchSession.ts';
import { VideoPlayer } from './VideoPlayer.tsx';

/**
 * One episode: its downloaded file when there is one, played before any site is asked, else the
 * site's player. The choice is made once per episode, so a download that finishes while the
 * site's stream plays does not restart it.
 */
export function WatchScreen() {
  const { episodeId = '' } = useParams();
  const client = useQueryClient();
  const downloads = useDownloads();
  const [chosen, choose] = useState<{ episodeId: string; local: Download | null } | null>(null);
  if (chosen?.episodeId !== episodeId && !downloads.isPending) {
    const local = findDownload(downloads.data, 'episode', episodeId);
    choose({ episodeId, local: local?.state === 'done' ? local : null });
  }
  // A file that went missing falls back to the site, and the list learns of it.
  const missing = useCallback(() => {
    choose({ episodeId, local: null });
    void client.invalidateQueries({ queryKey: downloadsQuery.queryKey });
  }, [client, episodeId]);
  if (chosen?.episodeId !== episodeId) return <WatchSkeleton />;
  if (chosen.local) {
    return <OfflineWatchView key={chosen.local.id} item={chosen.local} onMissing={missing} />;
  }
  // A movie comes here only for its downloaded file; without one it plays on its own screen.
  if (movieSlugOf(episodeId) !== null) return <Navigate to={watchPath(episodeId)} replace />;
  return <SiteWatchScreen episodeId={episodeId} />;
}

/** One episode of the primary site: its player, its servers, and the series around it. */
function SiteWatchScreen({ episodeId }: { episodeId: string }) {
  usePrefetchEpisode(episodeId);
  const episode = useQuery(episodeQuery(episodeId));
  return (
    <QueryStates
      query={episode}
      skeleton={<WatchSkeleton />}
      renderFailure={(failure) => <ScreenFailure heading="Anime" home="/" failure={failure} />}
    >
      {(data) => <WatchView key={data.id} episode={data} />}
    </QueryStates>
  );
}

function WatchView({ episode }: { episode: EpisodeDetail }) {
  const navigate = useNavigate();
  const session = useWatchSession(episode);
  const { anime, content, fallback } = session;

  const { nextEpisodeId, prevEpisodeId } = episode;
  const openNext = useMemo(
    () => (nextEpisodeId ? () => void navigate(watchPath(nextEpisodeId)) : null),
    [navigate, nextEpisodeId],
  );
  const box = useRef<HTMLDivElement>(null);
  usePlayerShortcuts(box, openNext);
  // Asked for once the video has its first frame, so that the lookup does not compete with
  // the video's own load.
  const [frameShown, setFrameShown] = useState(false);
  const skipIntervals = useSkipIntervals(
    content.kind === 'video' && frameShown ? (anime.data?.title ?? null) : null,
    episode.title,
  );

  const qualities = qualitiesOf(episode.servers);
  const showServers = qualities.length > 0 || session.fallbackOffered;
  const inFallback = session.fallbackMirror !== null;
  const active = inFallback ? null : session.activeServer;

  // A choice in the server panel, which may stand below the player, brings the player into view.
  const chooseServer = (server: StreamServer) => {
    session.chooseServer(server);
    revealPlayerBox(box.current);
  };
  const chooseFallback = (index: number) => {
    session.chooseFallback(index);
    revealPlayerBox(box.current);
  };
  const backToDefault = () => {
    session.backToDefault();
    revealPlayerBox(box.current);
  };
  const qualityChoices: QualityChoice[] = active
    ? sameNameServers(episode.servers, active).map((server) => ({
        quality: server.quality,
        current: sameServer(server, active),
        choose: () => session.chooseServer(server),
      }))
    : [];

  return (
    <div className="watch-screen">
      <div className="watch-main">
        <PlayerBox ref={box}>
          {content.kind === 'message' ? (
            <p className="player-message">{content.text}</p>
          ) : content.kind === 'error' ? (
            <ErrorNotice
              message={content.message}
              onRetry={content.retry ? session.retryResolution : undefined}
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
              onError={() => session.onVideoError(content.url)}
              qualities={qualityChoices}
              skipIntervals={skipIntervals}
              title={episode.title}
              onFirstFrame={() => setFrameShown(true)}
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
        {session.streamRefreshFailed ? (
          <RefreshNotice onRetry={session.retryResolution} busy={session.stream.isFetching} />
        ) : null}

        <div className="watch-heading">
          <div className="watch-title-block">
            <h1 className="watch-title">{episode.title}</h1>
            <WatchTrack episode={episode} episodes={anime.data?.episodes} />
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
        <DownloadEpisodeButton
          fields={{
            episodeId: episode.id,
            animeId: episode.animeId,
            title: anime.data?.title ?? episode.title,
            number: String(episodeNumberOf(episode.title) ?? episode.title),
            poster: anime.data?.posterUrl ?? null,
          }}
          videoUrl={content.kind === 'video' ? content.url : null}
        />
        {showServers ? (
          <ServerPanel
            servers={episode.servers}
            qualities={qualities}
            active={active}
            onChoose={chooseServer}
            fallbackOffered={session.fallbackOffered}
            fallbackMirror={session.fallbackMirror}
            fallbackStreams={inFallback ? (fallback.data?.streams ?? null) : null}
            onFallback={chooseFallback}
            canGoBack={session.leftDefault}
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

/**
 * Where this episode stands in its series, with its saved position; the steps of the episodes
 * around it lead to them, by the series' list or, before it is there, the episode's own
 * previous and next.
 */
function WatchTrack({
  episode,
  episodes,
}: {
  episode: EpisodeDetail;
  episodes: readonly LinkRef[] | undefined;
}) {
  const progress = useLibrary((library) => library.progress[episode.id]);
  const { nextEpisodeId, prevEpisodeId } = episode;
  const nextIsOut = useLibrary(
    (library) => nextEpisodeId !== null && !library.watchedEpisodeIds.includes(nextEpisodeId),
  );
  const current = episodeNumberOf(episode.title);
  const idByNumber = useMemo(() => {
    const ids = new Map<number, string>();
    for (const entry of episodes ?? []) {
      const number = episodeNumberOf(entry.title);
      if (number !== null && !ids.has(number)) ids.set(number, entry.id);
    }
    return ids;
  }, [episodes]);
  const pathOf = (number: number) => {
    const neighbour =
      current === null
        ? null
        : number === current + 1
          ? nextEpisodeId
          : number === current - 1
            ? prevEpisodeId
            : null;
    const id = idByNumber.get(number) ?? neighbour;
    return id ? watchPath(id) : null;
  };
  return (
    <div className="watch-track">
      <EpisodeTrack current={current} progress={progress} hasNext={nextIsOut} pathOf={pathOf} />
    </div>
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
