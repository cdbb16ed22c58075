/** The site's catalogue pages: home, release schedule, genres, lists and search. */
import { ApiError } from '../apiError.ts';
import { fetchDocument } from '../fetch.ts';
import {
  readGenreCard,
  readListCard,
  readSearchResult,
  toAnimeSummary,
  type AnimeCard,
  type ListKind,
} from './cards.ts';
import { pagedPath } from '../shared/pagination.ts';
import { requirePageMarks } from '../shared/pageMarks.ts';
import { elementText, linkRefOf, present } from '../shared/parse.ts';
import type { AnimeSummary, LinkRef, PagedList } from '../shared/records.ts';
import { readPagination } from './pagination.ts';
import type { HomeFeed, ScheduleDay } from './records.ts';
import { sitePage } from './site.ts';

const HOME_PATH = '/';
const SCHEDULE_PATH = '/jadwal-rilis/';
const GENRE_LIST_PATH = '/genre-list/';
const genrePath = (genre: string) => `/genres/${encodeURIComponent(genre)}/`;
const listPath = (kind: ListKind) => `/${kind}-anime/`;
const searchPath = (query: string) => `/?s=${encodeURIComponent(query)}&post_type=anime`;

/** Home and list pages: the first container holds the running list, the second the finished. */
const LIST_CONTAINER = '.venz';
const LIST_CARD = 'ul li';
const SCHEDULE_DAY = '.kglist321';
const SCHEDULE_DAY_HEADING = 'h2';
const SCHEDULE_ENTRY = 'ul li a';
const GENRE_LINK = 'ul.genres li a';
const GENRE_PAGE_CARD = '.page .col-anime';
const SEARCH_RESULT = 'ul.chivsrc li';

// The marks of each kind of page: what it shows even when it holds no records.
const LIST_PAGE_MARKS = LIST_CONTAINER;
const SCHEDULE_MARKS = '.kgjdwl321, .kglist321';
const GENRE_LIST_MARKS = 'ul.genres';
const GENRE_PAGE_MARKS = '.venutama .page, .pagenavix';
/** The result list, or the page the site shows for a search without hits. */
const SEARCH_MARKS = 'ul.chivsrc, body.search-no-results, p.notfound';

const HOME_UNREADABLE = 'Beranda sumber anime tidak bisa dibaca.';
const SCHEDULE_UNREADABLE = 'Jadwal rilis tidak bisa dibaca.';
const GENRES_UNREADABLE = 'Daftar genre tidak bisa dibaca.';

/** Which list the site's "/{kind}-anime/" pages hold. */
export type AnimeListKind = ListKind;

function summaries(cards: AnimeCard[]): AnimeSummary[] {
  return present(cards.map(toAnimeSummary));
}

function listCards(container: Element | undefined, kind: ListKind): AnimeCard[] {
  const cards = container ? [...container.querySelectorAll(LIST_CARD)] : [];
  return cards.map((card) => readListCard(card, kind));
}

/** The page that was asked for, counted from 1. */
function requestedPage(page: number): number {
  return page > 1 ? page : 1;
}

export function parseHome(document: Document): HomeFeed {
  const [running, finished] = document.querySelectorAll(LIST_CONTAINER);
  const ongoing = listCards(running, 'ongoing');
  const completed = listCards(finished, 'complete');
  requirePageMarks(document, ongoing.length + completed.length > 0, LIST_PAGE_MARKS, 'otakudesu');
  if (ongoing.length === 0 && completed.length === 0) throw new ApiError(HOME_UNREADABLE);
  return { ongoing: summaries(ongoing), completed: summaries(completed) };
}

function readScheduleDay(day: Element): ScheduleDay {
  return {
    day: elementText(day.querySelector(SCHEDULE_DAY_HEADING)),
    anime: present([...day.querySelectorAll(SCHEDULE_ENTRY)].map(linkRefOf)),
  };
}

export function parseSchedule(document: Document): ScheduleDay[] {
  const days = [...document.querySelectorAll(SCHEDULE_DAY)]
    .map(readScheduleDay)
    .filter(({ day }) => day !== '');
  requirePageMarks(document, days.length > 0, SCHEDULE_MARKS, 'otakudesu');
  if (days.length === 0) throw new ApiError(SCHEDULE_UNREADABLE);
  return days;
}

export function parseGenres(document: Document): LinkRef[] {
  const genres = present([...document.querySelectorAll(GENRE_LINK)].map(linkRefOf));
  requirePageMarks(document, genres.length > 0, GENRE_LIST_MARKS, 'otakudesu');
  if (genres.length === 0) throw new ApiError(GENRES_UNREADABLE);
  return genres;
}

export function parseGenrePage(document: Document, page: number): PagedList {
  const cards = [...document.querySelectorAll(GENRE_PAGE_CARD)].map(readGenreCard);
  requirePageMarks(document, cards.length > 0, GENRE_PAGE_MARKS, 'otakudesu');
  return { items: summaries(cards), pagination: readPagination(document, requestedPage(page)) };
}

export function parseAnimeList(document: Document, kind: ListKind, page: number): PagedList {
  const cards = listCards(document.querySelector(LIST_CONTAINER) ?? undefined, kind);
  requirePageMarks(document, cards.length > 0, LIST_PAGE_MARKS, 'otakudesu');
  return { items: summaries(cards), pagination: readPagination(document, requestedPage(page)) };
}

export function parseSearchResults(document: Document): AnimeSummary[] {
  const results = [...document.querySelectorAll(SEARCH_RESULT)].map(readSearchResult);
  requirePageMarks(document, results.length > 0, SEARCH_MARKS, 'otakudesu');
  return summaries(results);
}

/** The home page's running and finished lists. */
export async function fetchHome(signal?: AbortSignal): Promise<HomeFeed> {
  return parseHome(await fetchDocument(sitePage(HOME_PATH), signal));
}

/** The weekly release schedule, day by day as the page orders them. */
export async function fetchSchedule(signal?: AbortSignal): Promise<ScheduleDay[]> {
  return parseSchedule(await fetchDocument(sitePage(SCHEDULE_PATH), signal));
}

export async function fetchGenres(signal?: AbortSignal): Promise<LinkRef[]> {
  return parseGenres(await fetchDocument(sitePage(GENRE_LIST_PATH), signal));
}

/** One page of a genre's titles; an empty page is no error. */
export async function fetchGenrePage(
  genreId: string,
  page = 1,
  signal?: AbortSignal,
): Promise<PagedList> {
  const document = await fetchDocument(sitePage(pagedPath(genrePath(genreId), page)), signal);
  return parseGenrePage(document, page);
}

/** One page of the running or finished series; an empty page is no error. */
export async function fetchAnimeList(
  kind: AnimeListKind,
  page = 1,
  signal?: AbortSignal,
): Promise<PagedList> {
  const document = await fetchDocument(sitePage(pagedPath(listPath(kind), page)), signal);
  return parseAnimeList(document, kind, page);
}

/** The site's own search, one page of results. */
export async function searchAnimeSite(
  query: string,
  signal?: AbortSignal,
): Promise<AnimeSummary[]> {
  return parseSearchResults(await fetchDocument(sitePage(searchPath(query)), signal));
}
