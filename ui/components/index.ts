export { AnimeCard } from './AnimeCard.tsx';
export { DAY_COLORS, dayColor, normalizeDayName } from './days.ts';
export { EmptyState } from './EmptyState.tsx';
export { EpisodeBadge } from './EpisodeBadge.tsx';
export { EpisodeTrack } from './EpisodeTrack.tsx';
export { ErrorNotice } from './ErrorNotice.tsx';
export { GenreChips } from './GenreChips.tsx';
export { HeroBackdrop } from './HeroBackdrop.tsx';
export { KindTabs, useKindTab, type Kind } from './KindTabs.tsx';
export { PagedPosterGrid } from './PagedPosterGrid.tsx';
export { Pager, usePageScroll } from './Pager.tsx';
export { pageFromParam, usePageParam } from './pageParam.ts';
export { animePath, genrePath, mangaPath, readPath, watchPath } from './paths.ts';
export { PosterGridSkeleton } from './PosterGridSkeleton.tsx';
export { PosterImage } from './PosterImage.tsx';
export { ScreenSection } from './ScreenSection.tsx';
export { SearchForm } from './SearchForm.tsx';
export {
  chapterLabel,
  chapterNumberOf,
  clockText,
  continueRowVisibility,
  durationText,
  episodeLabel,
  episodeNumberOf,
  relativeTime,
  statusText,
} from './text.ts';
