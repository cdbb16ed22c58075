import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { animeDetailQuery, episodeFallbackQuery, streamQuery } from '../../engine/queries.ts';
import type { AnimeDetail, EpisodeDetail, StreamServer } from '../../engine/otakudesu/index.ts';
import { fallbackNumberOf, type StreamSource } from '../../engine/shared/index.ts';
import { queryShow } from '../components/queryShow.ts';
import { recordWatch, setSeenEpisodeCount, useLibrary } from '../../library/index.ts';
import { playerBoxContent } from './playerBox.ts';
import { startingServer } from './servers.ts';
import { useVideoFailure } from './useVideoFailure.ts';

/**
 * One episode on the watch screen: which server plays, what the player box shows, and the
 * history record of the visit.
 *
 * The server that plays is chosen once, when the episode is first shown, and changes only when
 * the user picks another: a later read of the episode page carries new server tokens, and
 * following them would resolve the stream again and restart a playing video.
 */
export function useWatchSession(episode: EpisodeDetail) {
  const anime = useQuery(animeDetailQuery(episode.animeId));
  const preferredQuality = useLibrary((library) => library.preferredQuality);
  const [initial] = useState(() => ({
    defaultStreamUrl: episode.defaultStreamUrl,
    server: startingServer(episode, preferredQuality),
  }));
  const [chosen, setChosen] = useState<StreamServer | null>(null);
  const [fallbackMirror, setFallbackMirror] = useState<number | null>(null);

  const activeServer = chosen ?? initial.server;
  const stream = useQuery(streamQuery(activeServer));
  const fallbackNumber = fallbackNumberOf(episode.title);
  const fallback = useQuery(
    episodeFallbackQuery(anime.data?.title, fallbackNumber, fallbackMirror !== null),
  );
  useVisitRecord(episode, anime.data);

  const playable: StreamSource | null = activeServer
    ? (stream.data ?? null)
    : initial.defaultStreamUrl
      ? { kind: 'embed', url: initial.defaultStreamUrl }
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

  const resolution = queryShow(stream);
  const clearFlags = video.clear;
  return {
    anime,
    stream,
    fallback,
    content,
    activeServer,
    fallbackMirror,
    /** A new resolution of the playing stream failed; the video plays on. */
    streamRefreshFailed: resolution.state === 'ready' && resolution.refreshFailed,
    /** The second site's copy is offered once the series and the episode's number are known. */
    fallbackOffered: anime.data !== undefined && fallbackNumber !== null,
    /** The user left the episode's own default player for a server or the second site. */
    leftDefault: (chosen !== null || fallbackMirror !== null) && initial.defaultStreamUrl !== null,
    onVideoError: video.onError,
    chooseServer(server: StreamServer) {
      setChosen(server);
      setFallbackMirror(null);
      clearFlags();
    },
    chooseFallback: setFallbackMirror,
    backToDefault() {
      setChosen(null);
      setFallbackMirror(null);
      clearFlags();
    },
    retryResolution() {
      clearFlags();
      void stream.refetch();
    },
  };
}

/**
 * Records the episode in the history once the series is known, and again only when what the
 * record holds changes: a refresh that reads the same series is no new visit. The seen episode
 * count follows the listed count on its own.
 */
function useVisitRecord(episode: EpisodeDetail, anime: AnimeDetail | undefined) {
  const episodeId = episode.id;
  const listedTitle = useMemo(
    () => anime?.episodes.find((entry) => entry.id === episodeId)?.title,
    [anime, episodeId],
  );
  const episodeTitle = listedTitle || episode.title;
  const animeId = anime?.id;
  const animeTitle = anime?.title;
  const posterUrl = anime?.posterUrl ?? null;
  const episodeCount = anime?.episodes.length;

  useEffect(() => {
    if (animeId === undefined || animeTitle === undefined) return;
    recordWatch(animeId, animeTitle, posterUrl, episodeId, episodeTitle);
  }, [animeId, animeTitle, posterUrl, episodeId, episodeTitle]);

  useEffect(() => {
    if (animeId !== undefined && episodeCount !== undefined) {
      setSeenEpisodeCount(animeId, episodeCount);
    }
  }, [animeId, episodeCount]);
}
