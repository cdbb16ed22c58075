/** A title's page on the manga site: info table, genres, synopsis and chapter table. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import { mangaSiteOrigin } from '../registry.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { cleanText, present } from '../shared/parse.ts';
import { resolveUrl } from '../url.ts';
import {
  infoTableValue,
  isMangaSlug,
  mangaSlugOf,
  readInfoTable,
  type InfoTable,
} from './parse.ts';
import type { ChapterRef, MangaDetail } from './records.ts';

const TITLE_NAME = "#Judul h1 [itemprop='name']";
const TITLE_HEADING = '#Judul h1';
const HEADING_PREFIX = /^Komik\s+/i;
const POSTER = '.ims img';
const GENRES = '.inftable ul.genre li';
const SYNOPSIS = 'p.desc';
const SYNOPSIS_SECTION = '#Sinopsis p';
const CHAPTER_ROWS = '#Daftar_Chapter tr';
const CHAPTER_LINK = 'td.judulseries a';
const CHAPTER_DATE = 'td.tanggalseries';

const NOT_FOUND = 'Komik tidak ditemukan.';
/** The title heading block and the info table of a title page. */
const DETAIL_MARKS = '#Judul, .inftable';

/** One row of the chapter table; null for header rows and rows without a valid link. */
function readChapterRow(row: Element): ChapterRef | null {
  const link = row.querySelector(CHAPTER_LINK);
  const id = mangaSlugOf(link?.getAttribute('href'));
  const title = cleanText(link);
  if (!id || !title) return null;
  return { id, title, date: cleanText(row.querySelector(CHAPTER_DATE)) };
}

function readTitle(document: Document, info: InfoTable, id: string): string {
  const heading = cleanText(document.querySelector(TITLE_HEADING))?.replace(HEADING_PREFIX, '');
  return (
    infoTableValue(info, 'Judul:') ??
    cleanText(document.querySelector(TITLE_NAME)) ??
    (heading || id)
  );
}

/** Reads a title's page; fails as not found when it shows neither a chapter nor a poster. */
export function parseMangaDetail(document: Document, id: string): MangaDetail {
  const chapters = present(Array.from(document.querySelectorAll(CHAPTER_ROWS), readChapterRow));
  const posterUrl = resolveUrl(
    document.querySelector(POSTER)?.getAttribute('src'),
    mangaSiteOrigin(),
  );
  const yielded = chapters.length > 0 || posterUrl !== null;
  requirePageMarks(document, yielded, DETAIL_MARKS, 'komiku');
  if (!yielded) throw new ApiError(NOT_FOUND, 404);
  const info = readInfoTable(document);
  return {
    id,
    title: readTitle(document, info, id),
    altTitle: infoTableValue(info, 'Judul Alternatif'),
    posterUrl,
    type: infoTableValue(info, 'Tipe'),
    author: infoTableValue(info, 'Author') ?? infoTableValue(info, 'Pengarang'),
    status: infoTableValue(info, 'Status'),
    readingDirection: infoTableValue(info, 'Cara Baca'),
    genres: present(Array.from(document.querySelectorAll(GENRES), cleanText)),
    synopsis:
      cleanText(document.querySelector(SYNOPSIS)) ??
      cleanText(document.querySelector(SYNOPSIS_SECTION)),
    chapters,
  };
}

/**
 * Fetches a title's page. The id goes into the path as it is, so anything but a slug of the site
 * (which could climb out of "/manga/" or add a query) is not requested and counts as not found.
 */
export async function fetchMangaDetail(id: string, signal?: AbortSignal): Promise<MangaDetail> {
  if (!isMangaSlug(id)) throw new ApiError(NOT_FOUND, 404);
  const document = await fetchDocument(`${mangaSiteOrigin()}/manga/${id}/`, signal);
  return parseMangaDetail(document, id);
}
