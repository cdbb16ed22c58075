/**
 * The records of the manga site. Identifiers are slugs of the site's own links (letters, digits
 * and hyphens); absent values are null and list fields are always present.
 */

/** One title in a list or a search. */
export interface MangaSummary {
  /** Slug of the title's page, never empty. */
  id: string;
  /** Never empty. */
  title: string;
  /** Thumbnail address of the poster. */
  posterUrl: string | null;
  /** The site's type word (manga, manhwa, manhua). */
  type: string | null;
  /** Label of the newest chapter shown on the card. */
  latestChapter: string | null;
  /** Update time as the card words it. */
  updated: string | null;
}

/** One chapter of a title's chapter table. */
export interface ChapterRef {
  /** Chapter slug, never empty. */
  id: string;
  /** Never empty. */
  title: string;
  date: string | null;
}

/** The detail page of one title. */
export interface MangaDetail {
  /** The requested id. */
  id: string;
  /** Never empty. */
  title: string;
  altTitle: string | null;
  /** Full-size poster address. */
  posterUrl: string | null;
  type: string | null;
  author: string | null;
  status: string | null;
  readingDirection: string | null;
  genres: string[];
  synopsis: string | null;
  /** In page order: newest first, so the entry after a chapter is the one before it. */
  chapters: ChapterRef[];
}

/** The images of one chapter. */
export interface ChapterPages {
  /** The requested chapter id. */
  id: string;
  /** Never empty. */
  title: string;
  /** Slug of the title the chapter belongs to. */
  mangaId: string | null;
  /** Absolute addresses in reading order, at least one. */
  images: string[];
}

/** A list of the site: "latest", "popular" or a category word such as "manhwa". */
export type MangaListKind = 'latest' | 'popular' | (string & {});
