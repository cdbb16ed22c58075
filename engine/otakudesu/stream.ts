/** Turning a mirror into something playable, and choosing a mirror by quality. */
import { ApiError } from '../apiError.ts';
import { postForm } from '../fetch.ts';
import { animeSiteOrigin, formEndpointUrl } from '../registry.ts';
import { decodeBase64, fieldOf, leadingInteger } from '../shared/parse.ts';
import { playableSource, playerFrameSrc } from '../shared/players.ts';
import type { StreamSource } from '../shared/records.ts';
import { resolveUrl } from '../url.ts';
import type { StreamServer } from './records.ts';

/** Labels preferred within one quality, best first, compared lower-cased. */
export const PREFERRED_SERVER_NAMES = ['filedon', 'mega'] as const;

/** Added to the distance of a quality above the preferred one, so that any lower one wins. */
const ABOVE_PREFERRED = 100_000;

const NO_PLAYER = 'Server ini tidak menyediakan pemutar. Coba server lain.';

/** The token's form fields in order, and the referer kept apart; null for a token that is no object. */
function serverRequest(token: string): { fields: [string, string][]; referer: string } | null {
  let request: unknown;
  try {
    request = JSON.parse(token);
  } catch {
    return null;
  }
  if (typeof request !== 'object' || request === null) return null;
  const { referer, ...fields } = request as Record<string, unknown>;
  return {
    fields: Object.entries(fields).map(([name, value]) => [name, String(value)]),
    referer: String(referer ?? ''),
  };
}

/** The absolute player address in a server answer's base64 markup, or null. */
export function iframeSrcOf(data: unknown): string | null {
  const markup = typeof data === 'string' ? decodeBase64(data) : null;
  return resolveUrl(markup === null ? null : playerFrameSrc(markup), animeSiteOrigin());
}

/** Asks the site for the address of the server's player. */
export async function resolvePlayer(server: StreamServer, signal?: AbortSignal): Promise<string> {
  const request = serverRequest(server.token);
  if (!request) throw new ApiError(NO_PLAYER);
  const answer = await postForm(formEndpointUrl(), request.fields, request.referer, signal);
  const player = iframeSrcOf(fieldOf(answer, 'data'));
  if (!player) throw new ApiError(NO_PLAYER);
  return player;
}

/**
 * Asks the site for the server's player. A filedon player whose page names a playable file gives
 * that file as a video; every other player is embedded.
 */
export async function resolveStream(
  server: StreamServer,
  signal?: AbortSignal,
): Promise<StreamSource> {
  return playableSource(await resolvePlayer(server, signal), signal);
}

function qualityNumber(quality: string): number {
  return leadingInteger(quality) ?? 0;
}

function nameRank(name: string): number {
  const rank = (PREFERRED_SERVER_NAMES as readonly string[]).indexOf(name.toLowerCase());
  return rank < 0 ? PREFERRED_SERVER_NAMES.length : rank;
}

/**
 * The server to play: without a preferred quality the highest; with one, that quality, else the
 * nearest below it, else the lowest above it. Within one quality filedon beats mega, and mega
 * the rest; servers equal in both keep their page order. Null for no servers.
 */
export function chooseServer(
  servers: readonly StreamServer[],
  preferredQuality?: number | null,
): StreamServer | null {
  const distance = (server: StreamServer) => {
    const quality = qualityNumber(server.quality);
    if (preferredQuality == null) return -quality;
    return quality <= preferredQuality ? preferredQuality - quality : ABOVE_PREFERRED + quality;
  };
  const ranked = servers.map((server) => ({
    server,
    distance: distance(server),
    rank: nameRank(server.name),
  }));
  ranked.sort((a, b) => a.distance - b.distance || a.rank - b.rank);
  return ranked[0]?.server ?? null;
}
