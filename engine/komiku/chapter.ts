/** A chapter's page on the manga site: its images in reading order. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import { mangaSiteOrigin } from '../registry.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { cleanText, imageAddress, present } from '../shared/parse.ts';
import { resolveUrl } from '../url.ts';
import { isMangaSlug, mangaSlugOf } from './parse.ts';
import type { ChapterPages } from './records.ts';

const PAGE_IMAGES = '#Baca_Komik img';
const TITLE = '#Judul h1';
const MANGA_LINK = ".toolbar a[href*='/manga/']";
/** The site's own decorations (banners, spacers) lie here, never a page of the chapter. */
const SITE_ASSETS = '/asset/';

const NOT_FOUND = 'Halaman chapter tidak ditemukan.';
/** The reading column that holds the page images. */
const CHAPTER_MARKS = '#Baca_Komik';

function pageImage(image: Element): string | null {
  const address = resolveUrl(imageAddress(image), mangaSiteOrigin());
  if (!address || new URL(address).pathname.startsWith(SITE_ASSETS)) return null;
  return address;
}

/** Reads a chapter's page; fails as not found when no image of the chapter is left. */
export function parseChapterPages(document: Document, id: string): ChapterPages {
  const images = present(Array.from(document.querySelectorAll(PAGE_IMAGES), pageImage));
  requirePageMarks(document, images.length > 0, CHAPTER_MARKS, 'komiku');
  if (images.length === 0) throw new ApiError(NOT_FOUND, 404);
  return {
    id,
    title: cleanText(document.querySelector(TITLE)) ?? id,
    mangaId: mangaSlugOf(document.querySelector(MANGA_LINK)?.getAttribute('href')),
    images,
  };
}

/**
 * Fetches a chapter's page. The id goes into the path as it is, so anything but a slug of the
 * site is not requested and counts as not found.
 */
export async function fetchChapterPages(id: string, signal?: AbortSignal): Promise<ChapterPages> {
  if (!isMangaSlug(id)) throw new ApiError(NOT_FOUND, 404);
  const document = await fetchDocument(`${mangaSiteOrigin()}/${id}/`, signal);
  return parseChapterPages(document, id);
}
