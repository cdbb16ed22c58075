/**
 * What the watch screen's player box shows: the first row that holds, for the primary site's
 * servers and for the second site's copy of the episode.
 */
import type { StreamSource } from '../../engine/shared/index.ts';
import type { FallbackStreams } from '../../engine/oploverz/index.ts';
import type { StreamServer } from '../../engine/otakudesu/index.ts';
import { queryShow, type QueryView } from '../components/queryShow.ts';

export const VIDEO_FAILED_MESSAGE = 'Video tidak bisa diputar. Coba lagi atau pilih server lain.';

export interface PlayerBoxInput {
  activeServer: StreamServer | null;
  stream: QueryView<StreamSource>;
  /** The direct video failed after its one new resolution. */
  failed: boolean;
  playable: StreamSource | null;
  /** The second site's mirror in use, or null while the primary site plays. */
  fallbackMirror: number | null;
  fallback: QueryView<FallbackStreams | null>;
}

export type PlayerBox =
  | { kind: 'message'; text: string }
  | { kind: 'error'; message: string; retry: boolean }
  | { kind: 'video'; url: string }
  | { kind: 'embed'; url: string }
  | { kind: 'fallback-error'; message: string }
  | { kind: 'fallback-embed'; url: string; title: string };

export function playerBoxContent(input: PlayerBoxInput): PlayerBox {
  const { activeServer, stream, failed, playable, fallbackMirror, fallback } = input;
  if (fallbackMirror === null) {
    // A resolved stream stays in the box when a later resolution fails.
    const resolution = activeServer ? queryShow(stream) : null;
    if (activeServer && resolution?.state === 'loading') {
      return { kind: 'message', text: `Memuat server ${activeServer.name}…` };
    }
    if (resolution?.state === 'failed' || failed) {
      const message =
        resolution?.state === 'failed' ? resolution.error.message : VIDEO_FAILED_MESSAGE;
      return { kind: 'error', message, retry: !stream.isFetching };
    }
    if (playable?.kind === 'video') return { kind: 'video', url: playable.url };
    if (playable?.kind === 'embed') return { kind: 'embed', url: playable.url };
    return { kind: 'message', text: 'Tidak ada server yang bisa diputar untuk episode ini.' };
  }
  const search = queryShow(fallback);
  if (search.state === 'loading') {
    return { kind: 'message', text: 'Mencari episode ini di oploverz…' };
  }
  if (search.state === 'failed') return { kind: 'fallback-error', message: search.error.message };
  const found = search.data;
  if (!found) return { kind: 'message', text: 'Episode ini tidak ditemukan di oploverz.' };
  return {
    kind: 'fallback-embed',
    url: found.streams[fallbackMirror] ?? found.streams[0],
    title: found.title,
  };
}
