import { useEffect, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { queryOptions, useQuery } from '@tanstack/react-query';
import { ExternalLink } from 'lucide-react';
import {
  listExternalPlayers,
  openInExternalPlayer,
  stopExternalPlayer,
  type ExternalPlayer,
} from '../../bridge/externalPlayer.ts';
import { videoRequestHeaders } from '../../engine/shared/index.ts';
import { currentLibrary } from '../../library/index.ts';
import {
  onExternalPlayerEnd,
  trackExternalPlayer,
  useExternalPlayerSession,
} from '../../services/externalPlayerSessions.ts';
import { seekTo } from './media.ts';
import { usePlayerBox } from './PlayerBox.tsx';
import { resumePosition } from './resumePosition.ts';

/** The players of the machine, which the host looks up once per run; none when it cannot. */
const externalPlayersQuery = queryOptions({
  queryKey: ['external-players'],
  queryFn: () => listExternalPlayers().catch((): ExternalPlayer[] => []),
  staleTime: Infinity,
  gcTime: Infinity,
  retry: false,
});

const OPEN_FAILED = 'Pemutar lain tidak bisa dibuka.';

/** What the button's description says each player does with the place. */
function playerHint(player: ExternalPlayer): string {
  return player.readsPosition
    ? `Diputar di ${player.name} dari detik ini; posisinya tersimpan kembali di sini.`
    : `Diputar di ${player.name} dari detik ini; posisi di ${player.name} tidak terbaca kembali, jadi tidak tersimpan.`;
}

interface ExternalPlayerProps {
  media: RefObject<HTMLVideoElement | null>;
  src: string;
  progressKey: string;
  title: string;
}

/**
 * "Buka di pemutar lain" under the player box when the host found a player (mpv before VLC):
 * the video pauses here and plays there from the same second. While it runs the box says so and
 * offers "Kembali ke sini", which ends the other player and plays on here from its last second;
 * the places it reports are saved as this player saves its own, also after the screen is left.
 */
export function ExternalPlayerButton({ media, src, progressKey, title }: ExternalPlayerProps) {
  const note = usePlayerBox()?.note ?? null;
  const players = useQuery(externalPlayersQuery);
  const chosen = players.data?.[0] ?? null;
  const running = useExternalPlayerSession(progressKey);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(
    () =>
      onExternalPlayerEnd((ended, position) => {
        const video = media.current;
        if (ended.progressKey !== progressKey || !video) return;
        if (position !== null) seekTo(video, position);
        void video.play().catch(() => undefined);
      }),
    [media, progressKey],
  );

  if (!chosen) return null;

  const open = async () => {
    const video = media.current;
    video?.pause();
    const here = video && video.currentTime > 0 ? video.currentTime : null;
    const start = here ?? resumePosition(currentLibrary().progress[progressKey]) ?? 0;
    setFailure(null);
    try {
      const { session } = await openInExternalPlayer({
        player: chosen.id,
        url: src,
        ...videoRequestHeaders(src),
        start: Math.floor(start),
        title,
      });
      trackExternalPlayer({ session, progressKey, name: chosen.name });
    } catch (error) {
      setFailure(error instanceof Error && error.message ? error.message : OPEN_FAILED);
    }
  };

  const hintId = `external-player-hint-${progressKey}`;
  return (
    <>
      {running ? (
        <div className="external-playing" role="status">
          <p>Sedang diputar di {running.name}</p>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => void stopExternalPlayer(running.session).catch(() => undefined)}
          >
            Kembali ke sini
          </button>
        </div>
      ) : null}
      {note
        ? createPortal(
            <div className="external-player">
              <button
                type="button"
                className="btn btn-secondary"
                aria-describedby={hintId}
                disabled={running !== null}
                onClick={() => void open()}
              >
                <ExternalLink size={16} aria-hidden="true" />
                Buka di pemutar lain
              </button>
              <p id={hintId} className="player-hint">
                {playerHint(chosen)}
              </p>
              {failure ? (
                <p className="player-hint is-error" role="alert">
                  {failure}
                </p>
              ) : null}
            </div>,
            note,
          )
        : null}
    </>
  );
}
