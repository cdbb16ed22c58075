/** The detail page of one series: info rows, genres, synopsis and the episode list. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import {
  elementText,
  imageAddress,
  linkRefOf,
  pageAddress,
  present,
  slugOf,
  visibleText,
} from '../shared/parse.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import type { LinkRef } from '../shared/records.ts';
import type { AnimeDetail } from './records.ts';
import { sitePage } from './site.ts';

const detailPath = (id: string) => `/anime/${encodeURIComponent(id)}/`;

/** Rows such as "Judul: ...", "Skor: 8.12", one per paragraph. */
const INFO_ROW = '.infozingle p';
const INFO_GENRE_LINK = ".infozingle a[href*='/genres/']";
const HEADING = 'h1';
const POSTER = '.fotoanime img';
const SYNOPSIS_PARAGRAPH = '.sinopc p';
/** Section headers; the episode list is the element right after the episode header. */
const SECTION_HEADER = '.smokelister';
const EPISODE_LINK = 'li a';
const EPISODE_NUMBER = /Episode\s+(\d+)/;

/** Info row keys, lower-cased, of the detail's fields. */
const INFO_KEYS = {
  title: 'judul',
  japaneseTitle: 'japanese',
  score: 'skor',
  type: 'tipe',
  status: 'status',
  totalEpisodes: 'total episode',
  duration: 'durasi',
  aired: 'tanggal rilis',
  studios: 'studio',
} as const;

const NOT_FOUND = 'Anime tidak ditemukan.';
/** The info block and the poster frame, which the site's detail pages show even when empty. */
const DETAIL_MARKS = '.infozingle, .fotoanime';

/**
 * The info rows by lower-cased key. A row splits at its first colon (later colons belong to the
 * value); rows with an empty key or value are skipped, and a later row replaces an earlier one.
 */
export function readInfoRows(document: Document): Map<string, string> {
  const rows = new Map<string, string>();
  for (const row of document.querySelectorAll(INFO_ROW)) {
    const text = visibleText(row);
    const colon = text.indexOf(':');
    if (colon < 0) continue;
    const key = text.slice(0, colon).trim().toLowerCase();
    const value = text.slice(colon + 1).trim();
    if (key && value) rows.set(key, value);
  }
  return rows;
}

/** The list after the first header that names episodes and not a batch; null without one. */
function episodeList(document: Document): Element | null {
  for (const header of document.querySelectorAll(SECTION_HEADER)) {
    const text = visibleText(header).toLowerCase();
    if (text.includes('episode') && !text.includes('batch')) return header.nextElementSibling;
  }
  return null;
}

function readEpisodeLink(link: Element): LinkRef | null {
  const id = slugOf(link.getAttribute('href'));
  if (!id) return null;
  const text = elementText(link);
  const number = EPISODE_NUMBER.exec(text);
  return { id, title: number ? `Episode ${number[1]}` : text };
}

export function readEpisodeLinks(document: Document): LinkRef[] {
  const list = episodeList(document);
  return list ? present([...list.querySelectorAll(EPISODE_LINK)].map(readEpisodeLink)) : [];
}

/** The detail record of a detail page; fails as not found when the page names no title. */
export function parseAnimeDetail(document: Document, id: string): AnimeDetail {
  const info = readInfoRows(document);
  const row = (key: string) => info.get(key) ?? null;
  // A heading alone is no sign of a detail page: any page has one.
  requirePageMarks(document, row(INFO_KEYS.title) !== null, DETAIL_MARKS, 'otakudesu');
  const title = row(INFO_KEYS.title) ?? elementText(document.querySelector(HEADING));
  if (!title) throw new ApiError(NOT_FOUND, 404);
  return {
    id,
    title,
    japaneseTitle: row(INFO_KEYS.japaneseTitle),
    posterUrl: pageAddress(imageAddress(document.querySelector(POSTER)), document),
    score: row(INFO_KEYS.score),
    type: row(INFO_KEYS.type),
    status: row(INFO_KEYS.status),
    totalEpisodes: row(INFO_KEYS.totalEpisodes),
    duration: row(INFO_KEYS.duration),
    aired: row(INFO_KEYS.aired),
    studios: row(INFO_KEYS.studios),
    genres: present([...document.querySelectorAll(INFO_GENRE_LINK)].map(linkRefOf)),
    synopsis: [...document.querySelectorAll(SYNOPSIS_PARAGRAPH)]
      .map((paragraph) => elementText(paragraph))
      .filter((text) => text !== ''),
    episodes: readEpisodeLinks(document),
  };
}

/** The detail page of one series. */
export async function fetchAnimeDetail(id: string, signal?: AbortSignal): Promise<AnimeDetail> {
  return parseAnimeDetail(await fetchDocument(sitePage(detailPath(id)), signal), id);
}
