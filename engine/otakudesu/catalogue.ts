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
  if (days.length === 0) throw new ApiError(SCHEDULE_UNREADABLE);
  return days;
}

export function parseGenres(document: Document): LinkRef[] {
  const genres = present([...document.querySelectorAll(GENRE_LINK)].map(linkRefOf));
  if (genres.length === 0) throw new ApiError(GENRES_UNREADABLE);
  return genres;
}

export function parseGenrePage(document: Document, page: number): PagedList {
  const cards = [...document.querySelectorAll(GENRE_PAGE_CARD)].map(readGenreCard);
  return { items: summaries(cards), pagination: readPagination(document, requestedPage(page)) };
}

export function parseAnimeList(document: Document, kind: ListKind, page: number): PagedList {
  const cards = listCards(document.querySelector(LIST_CONTAINER) ?? undefined, kind);
  return { items: summaries(cards), pagination: readPagination(document, requestedPage(page)) };
}

export function parseSearchResults(document: Document): AnimeSummary[] {
  return summaries([...document.querySelectorAll(SEARCH_RESULT)].map(readSearchResult));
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
