import {
  chooseServer,
  type EpisodeDetail,
  type StreamServer,
} from '../../engine/otakudesu/index.ts';

/**
 * Whether two servers are the same chip: by what the chip shows, since a later read of the
 * episode page gives the same servers new tokens.
 */
export const sameServer = (a: StreamServer, b: StreamServer) =>
  a.name === b.name && a.quality === b.quality;

/** The distinct qualities of the servers, in order of first appearance. */
export function qualitiesOf(servers: readonly StreamServer[]): string[] {
  return [...new Set(servers.map((server) => server.quality))];
}

/**
 * The servers named as `server` that give a quality, the first of each quality, in order of
 * first appearance.
 */
export function sameNameServers(
  servers: readonly StreamServer[],
  server: StreamServer,
): StreamServer[] {
  const named = servers.filter((entry) => entry.name === server.name && entry.quality !== '');
  return qualitiesOf(named).map((quality) => named.find((entry) => entry.quality === quality)!);
}

/**
 * The server an episode starts on: none when its page has a player of its own, else the best
 * one for the preferred quality.
 */
export function startingServer(
  episode: EpisodeDetail,
  preferredQuality: number | null,
): StreamServer | null {
  return episode.defaultStreamUrl ? null : chooseServer(episode.servers, preferredQuality);
}
