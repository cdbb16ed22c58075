export { watchAnimeFavorites, watchMangaFavorites } from './watchers.ts';
