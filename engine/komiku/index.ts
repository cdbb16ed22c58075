/** The manga site: lists and search on its listing host, title and chapter pages on its page host. */
export * from './records.ts';
export { infoTableValue, mangaSlugOf, posterThumbnail } from './parse.ts';
export {
  fetchMangaList,
  searchManga,
  searchMangaListing,
  type MangaSearchAnswer,
  type MangaSearchForm,
} from './list.ts';
export { fetchMangaDetail } from './detail.ts';
export { fetchChapterPages } from './chapter.ts';
