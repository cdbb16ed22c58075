/**
 * The engine's shared layer: the records and readers that every site module builds on, and the
 * readings of the sites' words that the screens show.
 */
export * from './records.ts';
export { cleanText, elementText, slugOf } from './parse.ts';
export { openEndedPagination } from './pagination.ts';
export {
  FILEDON_DOMAIN,
  directVideoUrl,
  isFiledonUrl,
  playableSource,
  videoRequestHeaders,
} from './players.ts';
export {
  chapterLabel,
  chapterNumberOf,
  durationText,
  episodeLabel,
  episodeNumberOf,
  fallbackNumberOf,
  mangaStatusText,
  normalizeDayName,
  scoreOf,
  statusText,
} from './siteText.ts';
