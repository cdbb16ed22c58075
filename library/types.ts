/** One row per anime: the episode the user opened last. */
export interface HistoryEntry {
  readonly animeId: string;
  readonly animeTitle: string;
  readonly posterUrl: string | null;
  readonly episodeId: string;
  /** As listed on the anime page; "Movie" for a movie. */
  readonly episodeTitle: string;
  readonly watchedAt: number;
}

export interface FavoriteEntry {
  readonly animeId: string;
  readonly title: string;
  readonly posterUrl: string | null;
  readonly addedAt: number;
  /** Episodes the anime page listed when the user last saw it. */
  readonly seenEpisodeCount: number | null;
  /** Episode total of the last new-episode notification. */
  readonly notifiedEpisodeCount: number | null;
}

/** Last playback position of one episode, in seconds. */
export interface ProgressEntry {
  readonly position: number;
  readonly duration: number;
  readonly updatedAt: number;
}

/** One row per manga: the chapter the user opened last. */
export interface ReadingEntry {
  readonly mangaId: string;
  readonly title: string;
  readonly posterUrl: string | null;
  readonly chapterId: string;
  readonly chapterTitle: string;
  readonly readAt: number;
  /** Zero-based index of the page image the reader was at. */
  readonly page: number;
}

export interface MangaFavoriteEntry {
  readonly mangaId: string;
  readonly title: string;
  readonly posterUrl: string | null;
  readonly addedAt: number;
  readonly seenChapterCount: number | null;
  readonly notifiedChapterCount: number | null;
}

/** How the reader lays out a chapter: the strip, one page at a time, or two-page spreads. */
export type ReaderMode = 'strip' | 'paged' | 'spread';

/** The side toward which pages turn: right to left, as manga are read, or left to right. */
export type ReadingDirection = 'rtl' | 'ltr';

/** Which side of a paged page meets the view's edges. */
export type PageFit = 'width' | 'height';

export interface ReaderLayout {
  readonly mode: ReaderMode;
  readonly direction: ReadingDirection;
  /** Spreads pair the cover with the page after it instead of leaving it alone. */
  readonly shift: boolean;
  readonly fit: PageFit;
}

/** A manga's reader layout and when it was chosen. */
export interface ReaderLayoutEntry extends ReaderLayout {
  readonly updatedAt: number;
}

/** Manga id to its reader layout; without a prototype, as the progress map. */
export type ReaderLayoutMap = Readonly<Record<string, ReaderLayoutEntry>>;

/**
 * Episode id to playback position. Every map the library builds has no prototype, so an id such
 * as "__proto__" or "constructor" is an ordinary key and `progress[id]` never reaches
 * Object.prototype.
 */
export type ProgressMap = Readonly<Record<string, ProgressEntry>>;

/** Everything the application remembers about its user. Time stamps are epoch milliseconds. */
export interface LibraryState {
  readonly version: 1;
  /** Most recently watched first. */
  readonly history: readonly HistoryEntry[];
  /** Most recently added first. */
  readonly favorites: readonly FavoriteEntry[];
  /** In the order in which they were marked, without duplicates. */
  readonly watchedEpisodeIds: readonly string[];
  readonly progress: ProgressMap;
  /** Preferred video height in lines; null means the highest available. */
  readonly preferredQuality: number | null;
  /** Most recently opened first. */
  readonly reading: readonly ReadingEntry[];
  readonly readChapterIds: readonly string[];
  readonly mangaFavorites: readonly MangaFavoriteEntry[];
  readonly readerLayouts: ReaderLayoutMap;
}

/** A map by id without a prototype, optionally holding a copy of `from`. */
export function idMap<E>(from?: Readonly<Record<string, E>>): Record<string, E> {
  const map: Record<string, E> = Object.create(null);
  return from === undefined ? map : Object.assign(map, from);
}

/** A progress map without a prototype, optionally holding a copy of `from`. */
export function progressMap(from?: ProgressMap): Record<string, ProgressEntry> {
  return idMap(from);
}

export const DEFAULT_LIBRARY: LibraryState = {
  version: 1,
  history: [],
  favorites: [],
  watchedEpisodeIds: [],
  progress: progressMap(),
  preferredQuality: null,
  reading: [],
  readChapterIds: [],
  mangaFavorites: [],
  readerLayouts: idMap(),
};
