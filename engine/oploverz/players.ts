/** The players of an episode page of the movie site: the embedded one and the mirror options. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import { movieSiteOrigin } from '../registry.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { decodeBase64, present } from '../shared/parse.ts';
import { playableSource, playerFrameSrc } from '../shared/players.ts';
import { resolveUrl } from '../url.ts';
import type { MovieStream } from './records.ts';

const EMBEDDED_PLAYER = '#embed_holder iframe';
const MIRROR_OPTIONS = 'select.mirror option';

const NO_PLAYER = 'Pemutar movie ini tidak tersedia.';
/** The player frame's holder and the video block of an episode page. */
const PLAYER_PAGE_MARKS = '#embed_holder, .megavid';

/** The player address in a mirror option's base64 markup; null when it does not decode. */
function mirrorPlayer(option: Element): string | null {
  const markup = decodeBase64(option.getAttribute('value') ?? '');
  return markup === null ? null : playerFrameSrc(markup);
}

/**
 * The page's player addresses: the embedded player first, then the mirrors in their order, each
 * resolved on the site (players lie on other hosts, so any host counts) and listed once.
 */
export function readPlayerOptions(document: Document): string[] {
  const candidates = [
    document.querySelector(EMBEDDED_PLAYER)?.getAttribute('src'),
    ...Array.from(document.querySelectorAll(MIRROR_OPTIONS), mirrorPlayer),
  ];
  const origin = movieSiteOrigin();
  return [...new Set(present(candidates.map((candidate) => resolveUrl(candidate, origin))))];
}

/** A player as a stream: a filedon player whose page names a playable file plays that file. */
async function movieStream(embedUrl: string, signal?: AbortSignal): Promise<MovieStream> {
  return { embedUrl, source: await playableSource(embedUrl, signal) };
}

/** Every player of a movie's player page, resolved at once, in the page's order. */
export async function fetchMovieStreams(
  episodeUrl: string,
  signal?: AbortSignal,
): Promise<MovieStream[]> {
  const document = await fetchDocument(episodeUrl, signal);
  const players = readPlayerOptions(document);
  requirePageMarks(document, players.length > 0, PLAYER_PAGE_MARKS, 'oploverz');
  if (players.length === 0) throw new ApiError(NO_PLAYER);
  return Promise.all(players.map((player) => movieStream(player, signal)));
}
