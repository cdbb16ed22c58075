/** The listing host's paged lists and its search: cards of titles. */
import { fetchDocument } from '../fetch.ts';
import { mangaListingOrigin } from '../registry.ts';
import { searchAcrossTitles } from '../search.ts';
import { openEndedPagination, pagedPath } from '../shared/pagination.ts';
import { hasPageMarks, requirePageMarks } from '../shared/pageMarks.ts';
import { cleanText, present } from '../shared/parse.ts';
import type { PagedList } from '../shared/records.ts';
import { mangaSlugOf, posterThumbnail } from './parse.ts';
import type { MangaListKind, MangaSummary } from './records.ts';

const CARD = '.bge';
const CARD_LINK = ".kan a[href*='/manga/']";
const ANY_TITLE_LINK = "a[href*='/manga/']";
const CARD_TITLE = '.kan h3';
const CARD_POSTER = '.bgei img';
const CARD_TYPE = '.tpe1_inf b';
const CARD_CHAPTER_LINK = '.new1 a';
const CHAPTER_LABEL = 'span:last-child';
const CARD_UPDATE_LINE = '.kan .judul2';
const FURTHER_PAGE = "[hx-get*='/page/']";
/** A list page is a bare run of cards; the link to the further page comes even after the last card. */
const LIST_MARKS = `${CARD}, ${FURTHER_PAGE}`;
/** The search page's box of results, there even when it holds none. */
const SEARCH_MARKS = '.daftar';

const LIST_PATHS = new Map<MangaListKind, string>([
  ['latest', '/manga/'],
  ['popular', '/other/rekomendasi/'],
]);
const CATEGORY_PATH = '/manga/';

/**
 * Where a list page lies on the listing host. A category word goes into the query as it is: the
 * kinds are the screens' own fixed words.
 */
export function mangaListPath(kind: MangaListKind, page = 1): string {
  const base = LIST_PATHS.get(kind);
  if (base) return pagedPath(base, page);
  return `${pagedPath(CATEGORY_PATH, page)}?orderby=&category_name=${kind}&genre=&genre2=&status=`;
}

/** The second piece of "readers | time" on a card. */
function updateTime(line: string | null): string | null {
  const piece = line?.split('|')[1]?.trim();
  return piece ? piece : null;
}

function latestChapterOf(card: Element): string | null {
  const links = card.querySelectorAll(CARD_CHAPTER_LINK);
  const last = links[links.length - 1];
  return cleanText(last?.querySelector(CHAPTER_LABEL));
}

/** One card; null when it has no valid slug or no title. */
function readMangaCard(card: Element): MangaSummary | null {
  const link = card.querySelector(CARD_LINK) ?? card.querySelector(ANY_TITLE_LINK);
  const id = mangaSlugOf(link?.getAttribute('href'));
  const title = cleanText(card.querySelector(CARD_TITLE));
  if (!id || !title) return null;
  return {
    id,
    title,
    posterUrl: posterThumbnail(card.querySelector(CARD_POSTER)),
    type: cleanText(card.querySelector(CARD_TYPE)),
    latestChapter: latestChapterOf(card),
    updated: updateTime(cleanText(card.querySelector(CARD_UPDATE_LINE))),
  };
}

/** Every usable card of a list or search page, in page order. */
function readMangaCards(document: Document): MangaSummary[] {
  return present(Array.from(document.querySelectorAll(CARD), readMangaCard));
}

/** One page of a list of titles; the listing host only says whether a further page exists. */
export async function fetchMangaList(
  kind: MangaListKind,
  page = 1,
  signal?: AbortSignal,
): Promise<PagedList<MangaSummary>> {
  const document = await fetchDocument(
    `${mangaListingOrigin()}${mangaListPath(kind, page)}`,
    signal,
  );
  const items = readMangaCards(document);
  requirePageMarks(document, items.length > 0, LIST_MARKS, 'komiku');
  return {
    items,
    pagination: openEndedPagination(page, document.querySelector(FURTHER_PAGE) !== null),
  };
}

/**
 * The two addresses of the listing host's search: with the post type, and without it as the
 * site's own search page may call it.
 */
export const MANGA_SEARCH_FORMS = {
  withPostType: (query: string) => `/?post_type=manga&s=${encodeURIComponent(query)}`,
  plain: (query: string) => `/?s=${encodeURIComponent(query)}`,
} as const;

export type MangaSearchForm = keyof typeof MANGA_SEARCH_FORMS;

/** A search's results and the address form that answered them. */
export interface MangaSearchAnswer {
  items: MangaSummary[];
  form: MangaSearchForm;
}

/**
 * One search of the listing host, for one query text. When the first form answers a page without
 * the search page's marks, the form without the post type is tried once.
 */
export async function searchMangaListing(
  query: string,
  signal?: AbortSignal,
): Promise<MangaSearchAnswer> {
  const first = await fetchDocument(
    `${mangaListingOrigin()}${MANGA_SEARCH_FORMS.withPostType(query)}`,
    signal,
  );
  const items = readMangaCards(first);
  if (items.length > 0 || hasPageMarks(first, SEARCH_MARKS)) return { items, form: 'withPostType' };
  const second = await fetchDocument(
    `${mangaListingOrigin()}${MANGA_SEARCH_FORMS.plain(query)}`,
    signal,
  );
  const retried = readMangaCards(second);
  requirePageMarks(second, retried.length > 0, SEARCH_MARKS, 'komiku');
  return { items: retried, form: 'plain' };
}

async function searchMangaSite(query: string, signal?: AbortSignal): Promise<MangaSummary[]> {
  return (await searchMangaListing(query, signal)).items;
}

/** Searches the titles under the query and under its other titles, best matches first. */
export function searchManga(query: string, signal?: AbortSignal): Promise<MangaSummary[]> {
  return searchAcrossTitles(query, 'manga', searchMangaSite, signal);
}
