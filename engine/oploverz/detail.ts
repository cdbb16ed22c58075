/** A title's page on the movie site: heading, synopsis, genres, info entries and episode list. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import { movieSiteOrigin } from '../registry.ts';
import { cleanText, present, slugOf } from '../shared/parse.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import type { LinkRef } from '../shared/records.ts';
import { resolveUrl } from '../url.ts';
import { INFO_LABELS, type InfoRow, type MovieDetail } from './records.ts';
import { movieSiteLink } from './site.ts';

const TITLE = 'h1.entry-title';
const PARAGRAPHS = '.entry-content p';
const POSTER = '.thumb img';
const GENRE_LINKS = '.genxed a';
const INFO_ENTRIES = '.info-content .spe span';
const INFO_LABEL = 'b';
/** The entries of a title's episode list, newest first. */
export const EPISODE_LINKS = '.eplister ul li a';

const NOT_FOUND = 'Movie tidak ditemukan.';
/** The title page's content block with its info box. */
const DETAIL_MARKS = '.bigcontent, .infox';

/** The element's text with runs of white space made one space and trimmed; empty when missing. */
function pageText(element: Element | null | undefined): string {
  return cleanText(element) ?? '';
}

/** The paragraphs, empty ones left out, with the title cut from the front of the first. */
function synopsisOf(paragraphs: string[], title: string): string[] {
  const [first, ...rest] = paragraphs.filter(Boolean);
  if (first === undefined) return [];
  const lead = title && first.startsWith(title) ? first.slice(title.length).trim() : first;
  return [lead, ...rest].filter(Boolean);
}

function genreOf(link: Element): LinkRef | null {
  const id = slugOf(link.getAttribute('href'));
  const title = pageText(link);
  return id && title ? { id, title } : null;
}

function isInfoLabel(label: string): label is InfoRow['label'] {
  return (INFO_LABELS as readonly string[]).includes(label);
}

/** "<b>Status:</b> Completed" as Status / Completed; null for other labels and empty values. */
function infoRowOf(entry: Element): InfoRow | null {
  const labelText = pageText(entry.querySelector(INFO_LABEL));
  const label = labelText.replace(/:$/, '');
  const value = pageText(entry).slice(labelText.length).trim();
  return isInfoLabel(label) && value ? { label, value } : null;
}

/** Reads a title's page; fails as not found when it has no heading. */
export function parseMovieDetail(document: Document): MovieDetail {
  const title = pageText(document.querySelector(TITLE));
  requirePageMarks(document, title !== '', DETAIL_MARKS, 'oploverz');
  if (!title) throw new ApiError(NOT_FOUND, 404);
  const origin = movieSiteOrigin();
  return {
    title,
    posterUrl: resolveUrl(document.querySelector(POSTER)?.getAttribute('src'), origin),
    synopsis: synopsisOf(Array.from(document.querySelectorAll(PARAGRAPHS), pageText), title),
    genres: present(Array.from(document.querySelectorAll(GENRE_LINKS), genreOf)),
    info: present(Array.from(document.querySelectorAll(INFO_ENTRIES), infoRowOf)),
    episodeUrl: movieSiteLink(document.querySelector(EPISODE_LINKS)?.getAttribute('href')),
  };
}

/**
 * Fetches a title's page by its slug. A slug of dots alone would step out of "/anime/" even
 * encoded, so it is not requested and counts as not found.
 */
export async function fetchMovieDetail(slug: string, signal?: AbortSignal): Promise<MovieDetail> {
  if (slug === '.' || slug === '..') throw new ApiError(NOT_FOUND, 404);
  const address = `${movieSiteOrigin()}/anime/${encodeURIComponent(slug)}/`;
  return parseMovieDetail(await fetchDocument(address, signal));
}
