/** Result cards of the movie site: its search page and its movie list. */
import { fetchDocument } from '../fetch.ts';
import { movieSiteOrigin } from '../registry.ts';
import { openEndedPagination } from '../shared/pagination.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { elementText, present } from '../shared/parse.ts';
import type { AnimeSummary, PagedList } from '../shared/records.ts';
import { resolveUrl } from '../url.ts';
import type { MovieSiteItem } from './records.ts';
import { movieId, movieSiteLink, titleSlugOf } from './site.ts';

const CARD = '.listupd article.bs a.tip';
const CARD_TITLE = '.tt';
const CARD_POSTER = 'img';
const CARD_TYPE = '.typez';
const FURTHER_PAGE = '.hpage a.r';
/** The box that holds the cards, there even when it holds none, or the search page's own body. */
const CARD_LIST_MARKS = '.listupd, body.search-no-results';

const searchPath = (query: string) => `/?s=${encodeURIComponent(query)}`;
const MOVIE_LIST_PATH = '/anime/?type=Movie&order=update';
const movieListPath = (page: number) =>
  page > 1 ? `${MOVIE_LIST_PATH}&page=${page}` : MOVIE_LIST_PATH;

/** One card; null when it leaves the site, is no title page, or has no title. */
function readMovieCard(card: Element): MovieSiteItem | null {
  const url = movieSiteLink(card.getAttribute('href'));
  const slug = url && titleSlugOf(url);
  const title = card.getAttribute('title')?.trim() || elementText(card.querySelector(CARD_TITLE));
  if (!url || !slug || !title) return null;
  return {
    title,
    url,
    slug,
    posterUrl: resolveUrl(card.querySelector(CARD_POSTER)?.getAttribute('src'), movieSiteOrigin()),
    type: elementText(card.querySelector(CARD_TYPE)),
  };
}

function readMovieCards(document: Document): MovieSiteItem[] {
  const cards = Array.from(document.querySelectorAll(CARD), readMovieCard);
  requirePageMarks(document, cards.length > 0, CARD_LIST_MARKS, 'oploverz');
  return present(cards);
}

/** A card as a title of the anime lists, under its movie id. */
export function movieSummary(item: MovieSiteItem): AnimeSummary {
  return {
    id: movieId(item.slug),
    title: item.title,
    posterUrl: item.posterUrl,
    latestEpisode: null,
    releaseDay: null,
    latestReleaseDate: null,
  };
}

/** The site's search page for one query text. */
export async function searchMovieSite(
  query: string,
  signal?: AbortSignal,
): Promise<MovieSiteItem[]> {
  const document = await fetchDocument(`${movieSiteOrigin()}${searchPath(query)}`, signal);
  return readMovieCards(document);
}

/** One page of the site's movies, newest update first. */
export async function fetchMovieList(page = 1, signal?: AbortSignal): Promise<PagedList> {
  const document = await fetchDocument(`${movieSiteOrigin()}${movieListPath(page)}`, signal);
  return {
    items: readMovieCards(document).map(movieSummary),
    pagination: openEndedPagination(page, document.querySelector(FURTHER_PAGE) !== null),
  };
}
