import type { StreamServer } from '../../engine/otakudesu/index.ts';
import type { StreamSource } from '../../engine/shared/index.ts';
import type { FallbackStreams } from '../../engine/oploverz/index.ts';
import { VIDEO_FAILED_MESSAGE, playerBoxContent, type PlayerBoxInput } from './playerBox.ts';
import type { QueryView } from '../components/queryShow.ts';

const server: StreamServer = { name: 'filedon', quality: '720p', token: '{"id":1}' };
const video: StreamSource = { kind: 'video', url: 'https://filedon.test/v.mp4' };
const embed: StreamSource = { kind: 'embed', url: 'https://player.test/e/1' };
const found: FallbackStreams = {
  title: 'Ksatria Episode 12',
  streams: ['https://a.test/1', 'https://b.test/2'],
};

function query<T>(status: QueryView<T>['status'], over: Partial<QueryView<T>> = {}): QueryView<T> {
  return { status, data: undefined, error: null, isFetching: false, ...over };
}

const base: PlayerBoxInput = {
  activeServer: server,
  stream: query('success', { data: video }),
  failed: false,
  playable: video,
  fallbackMirror: null,
  fallback: query('pending'),
};

const failure = new Error('Server ini tidak menyediakan pemutar. Coba server lain.');

test.each<[string, Partial<PlayerBoxInput>, ReturnType<typeof playerBoxContent>]>([
  [
    'a resolution that runs',
    { stream: query('pending', { isFetching: true }), playable: null },
    { kind: 'message', text: 'Memuat server filedon…' },
  ],
  [
    'a resolution that failed',
    { stream: query('error', { error: failure }), playable: null },
    { kind: 'error', message: failure.message, retry: true },
  ],
  [
    'a failed resolution that runs again offers no retry',
    { stream: query('error', { error: failure, isFetching: true }), playable: null },
    { kind: 'error', message: failure.message, retry: false },
  ],
  [
    'the failed flag over a resolved video',
    { failed: true },
    { kind: 'error', message: VIDEO_FAILED_MESSAGE, retry: true },
  ],
  [
    'the failed flag wins over a pending resolution only after it',
    { failed: true, stream: query('pending', { isFetching: true }) },
    { kind: 'message', text: 'Memuat server filedon…' },
  ],
  ['a direct video', {}, { kind: 'video', url: video.url }],
  [
    'a direct video whose new resolution failed keeps playing',
    { stream: query('error', { data: video, error: failure }) },
    { kind: 'video', url: video.url },
  ],
  [
    "the page's own player without an active server",
    { activeServer: null, stream: query('pending'), playable: embed },
    { kind: 'embed', url: embed.url },
  ],
  [
    'nothing to play',
    { activeServer: null, stream: query('pending'), playable: null },
    { kind: 'message', text: 'Tidak ada server yang bisa diputar untuk episode ini.' },
  ],
  [
    'the second site looking the episode up, whatever the primary state',
    { fallbackMirror: 0, failed: true, fallback: query('pending', { isFetching: true }) },
    { kind: 'message', text: 'Mencari episode ini di oploverz…' },
  ],
  [
    'the second site failing',
    { fallbackMirror: 0, fallback: query('error', { error: new Error('Gagal terhubung.') }) },
    { kind: 'fallback-error', message: 'Gagal terhubung.' },
  ],
  [
    'the second site with the chosen mirror',
    { fallbackMirror: 1, fallback: query('success', { data: found }) },
    { kind: 'fallback-embed', url: 'https://b.test/2', title: found.title },
  ],
  [
    'a mirror index the lookup does not have plays the first',
    { fallbackMirror: 5, fallback: query('success', { data: found }) },
    { kind: 'fallback-embed', url: 'https://a.test/1', title: found.title },
  ],
  [
    'the second site found earlier keeps its player when a new lookup fails',
    { fallbackMirror: 0, fallback: query('error', { data: found, error: failure }) },
    { kind: 'fallback-embed', url: 'https://a.test/1', title: found.title },
  ],
  [
    'the second site without the episode',
    { fallbackMirror: 0, fallback: query('success', { data: null }) },
    { kind: 'message', text: 'Episode ini tidak ditemukan di oploverz.' },
  ],
])('%s', (_, over, expected) => {
  expect(playerBoxContent({ ...base, ...over })).toEqual(expected);
});
