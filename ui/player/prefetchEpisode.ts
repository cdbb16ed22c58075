import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { episodeQuery, streamQuery } from '../../engine/queries.ts';
import { currentLibrary } from '../../library/index.ts';
import { startingServer } from './servers.ts';

/**
 * Asks for the episode's page, and as soon as it is in, for the stream of the server it starts
 * on, without waiting for the screen to draw either: the screen's own queries then find both
 * under way. A failure is left for those queries to show.
 */
export function prefetchEpisode(client: QueryClient, episodeId: string): void {
  client
    .fetchQuery(episodeQuery(episodeId))
    .then((episode) => {
      const server = startingServer(episode, currentLibrary().preferredQuality);
      return server ? client.prefetchQuery(streamQuery(server)) : undefined;
    })
    .catch(() => undefined);
}

/**
 * Starts `prefetchEpisode` while the screen renders, when the episode was never asked for: the
 * page's request then leaves before the screen's first commit, not after its effects.
 */
export function usePrefetchEpisode(episodeId: string): void {
  const client = useQueryClient();
  if (client.getQueryState(episodeQuery(episodeId).queryKey) === undefined) {
    prefetchEpisode(client, episodeId);
  }
}
