/** The engine's shared layer: the records and readers that every site module builds on. */
export * from './records.ts';
export { cleanText, elementText, slugOf } from './parse.ts';
export { openEndedPagination } from './pagination.ts';
export { FILEDON_DOMAIN, directVideoUrl, isFiledonUrl, playableSource } from './players.ts';
