export { AnimeCard } from './AnimeCard.tsx';
export { DAY_COLORS, dayColor } from './days.ts';
export { DetailHeader, FavoriteButton } from './DetailHeader.tsx';
export { EmptyState } from './EmptyState.tsx';
export { EpisodeBadge } from './EpisodeBadge.tsx';
export { EpisodeGrid } from './EpisodeGrid.tsx';
export { EpisodeTrack } from './EpisodeTrack.tsx';
export { ErrorNotice } from './ErrorNotice.tsx';
export { GenreChips } from './GenreChips.tsx';
export { HeroBackdrop } from './HeroBackdrop.tsx';
export { InlineConfirm } from './InlineConfirm.tsx';
export { isShortcutKey } from './keyTarget.ts';
export { KindTabs, useKindTab, type Kind } from './KindTabs.tsx';
export { PagedPosterGrid } from './PagedPosterGrid.tsx';
export { Pager, usePageScroll } from './Pager.tsx';
export { pageFromParam, usePageParam } from './pageParam.ts';
export {
  animePath,
  downloadWatchPath,
  genrePath,
  mangaPath,
  readPath,
  watchPath,
} from './paths.ts';
export { PosterGridSkeleton } from './PosterGridSkeleton.tsx';
export { PosterImage } from './PosterImage.tsx';
export { ScreenSection } from './ScreenSection.tsx';
export { SearchForm } from './SearchForm.tsx';
export { clockText, continueRowVisibility, relativeTime } from './text.ts';
export {
  QueryStates,
  RefreshNotice,
  type QueryFailure,
  type RetryableQuery,
} from './QueryStates.tsx';
export { ScreenDrawn } from './ScreenDrawn.tsx';
export { ScreenFailure } from './ScreenFailure.tsx';
export { useGoBack } from './useGoBack.ts';
export { queryShow, type QueryShow, type QueryView } from './queryShow.ts';
