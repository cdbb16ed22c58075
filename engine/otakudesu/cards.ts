/** The cards of the site's lists: home and list pages, genre pages and search results. */
import {
  elementText,
  imageAddress,
  leadingInteger,
  pageAddress,
  slugOf,
  textOrNull,
  type MaybeElement,
} from '../shared/parse.ts';
import type { AnimeSummary } from '../shared/records.ts';

// A card of the home page and of the running and finished lists.
const LIST_CARD_LINK = '.thumb a';
const LIST_CARD_IMAGE = '.thumbz img';
const LIST_CARD_TITLE = 'h2.jdlflm';
const LIST_CARD_EPISODE = '.epz';
const LIST_CARD_DATE = '.newnime';
const LIST_CARD_DAY = '.epztipe';
const LIST_CARD_EPISODE_TEXT = /Episode (\S+)/;

// A card of a genre page.
const GENRE_CARD_TITLE = '.col-anime-title';
const GENRE_CARD_LINK = '.col-anime-title a';
const GENRE_CARD_IMAGE = '.col-anime-cover img';
const GENRE_CARD_EPISODES = '.col-anime-eps';
/** Starts only where a word starts, so a long word is read once, not once per letter. */
const GENRE_CARD_EPISODE_TEXT = /(?<!\S)(\S+) Eps/;

// A search result.
const RESULT_LINK = 'h2 a';
const RESULT_IMAGE = 'img';
/** Starts only where a run of white space starts, so a long run is read once. */
const RESULT_SUBTITLE_WORDS = /(?<!\s)\s+(?:Subtitle Indonesia|Sub Indo)$/i;
const RESULT_EPISODE_REMARK_OPENING = /\(Episode/i;

/** A card as read from the page, before incomplete cards are dropped. */
export interface AnimeCard {
  id: string;
  title: string;
  /** Absolute; empty when the card has no usable image address. */
  posterUrl: string;
  /** The card's episode text, e.g. "12" or "24 Episode"; empty when it shows none. */
  episodeText: string;
  releaseDay?: string;
  latestReleaseDate?: string;
}

/** Running cards carry their release day; finished cards do not. */
export type ListKind = 'ongoing' | 'complete';

/** The card image's address against the page; empty when it has none or none that loads. */
function posterAddress(image: MaybeElement): string {
  return (image && pageAddress(imageAddress(image), image)) ?? '';
}

export function readListCard(card: Element, kind: ListKind): AnimeCard {
  const link = card.querySelector(LIST_CARD_LINK);
  return {
    id: slugOf(link?.getAttribute('href')),
    title: elementText(card.querySelector(LIST_CARD_TITLE)),
    posterUrl: posterAddress(card.querySelector(LIST_CARD_IMAGE)),
    episodeText: elementText(card.querySelector(LIST_CARD_EPISODE), LIST_CARD_EPISODE_TEXT),
    latestReleaseDate: elementText(card.querySelector(LIST_CARD_DATE)),
    releaseDay: kind === 'ongoing' ? elementText(card.querySelector(LIST_CARD_DAY)) : undefined,
  };
}

export function readGenreCard(card: Element): AnimeCard {
  const link = card.querySelector(GENRE_CARD_LINK);
  return {
    id: slugOf(link?.getAttribute('href')),
    title: elementText(card.querySelector(GENRE_CARD_TITLE)),
    posterUrl: posterAddress(card.querySelector(GENRE_CARD_IMAGE)),
    episodeText: elementText(card.querySelector(GENRE_CARD_EPISODES), GENRE_CARD_EPISODE_TEXT),
  };
}

/**
 * A search result's title without the site's trailing remarks: first the subtitle words at the
 * end, then an episode remark that is last after that.
 */
export function searchResultTitle(text: string): string {
  return withoutEpisodeRemark(text.replace(RESULT_SUBTITLE_WORDS, ''));
}

/**
 * The text without a last "(Episode ...)" remark and the white space before it. The remark
 * holds no ")" but its last character, so it opens after the text's second-to-last ")": the one
 * search from there reads every character once, however many openings a hostile title repeats.
 */
function withoutEpisodeRemark(text: string): string {
  if (!text.endsWith(')')) return text;
  const from = text.lastIndexOf(')', text.length - 2) + 1;
  const opening = text.slice(from).search(RESULT_EPISODE_REMARK_OPENING);
  return opening < 0 ? text : text.slice(0, from + opening).trimEnd();
}

export function readSearchResult(result: Element): AnimeCard {
  const link = result.querySelector(RESULT_LINK);
  return {
    id: slugOf(link?.getAttribute('href')),
    title: searchResultTitle(elementText(link)),
    posterUrl: posterAddress(result.querySelector(RESULT_IMAGE)),
    episodeText: '',
  };
}

/** The card as a summary; null for a card without id or title. */
export function toAnimeSummary(card: AnimeCard): AnimeSummary | null {
  if (!card.id || !card.title) return null;
  return {
    id: card.id,
    title: card.title,
    posterUrl: textOrNull(card.posterUrl),
    latestEpisode: leadingInteger(card.episodeText),
    releaseDay: textOrNull(card.releaseDay ?? ''),
    latestReleaseDate: textOrNull(card.latestReleaseDate ?? ''),
  };
}
