export type {
  FavoriteEntry,
  HistoryEntry,
  LibraryState,
  MangaFavoriteEntry,
  ProgressEntry,
  PageFit,
  ProgressMap,
  ReaderLayout,
  ReaderLayoutEntry,
  ReaderMode,
  ReadingDirection,
  ReadingEntry,
} from './types.ts';
export { DEFAULT_READER_LAYOUT, readerLayoutOf } from './readerLayouts.ts';
export { DEFAULT_LIBRARY } from './types.ts';
export { validateLibrary } from './validate.ts';
export { mergeLibraries } from './merge.ts';
export {
  LIBRARY_SAVE_FAILED_MESSAGE,
  LIBRARY_STORAGE_KEY,
  commitLibrary,
  currentLibrary,
  discardRejectedLibrary,
  exportLibraryText,
  hasRejectedLibrary,
  librarySaveError,
  libraryWritten,
  loadLibrary,
  mergeIntoLibrary,
  rejectedLibraryText,
  subscribeLibrary,
} from './store.ts';
export {
  clearHistory,
  clearReading,
  markChaptersRead,
  markEpisodesWatched,
  recordReading,
  recordWatch,
  removeHistory,
  removeReading,
  saveProgress,
  setNotifiedChapterCounts,
  setNotifiedEpisodeCounts,
  setPreferredQuality,
  setReaderLayout,
  setReadingPage,
  setSeenChapterCount,
  setSeenEpisodeCount,
  toggleFavorite,
  toggleMangaFavorite,
} from './mutations.ts';
export {
  BACKUP_FAILED_MESSAGE,
  BACKUP_FILTERS,
  INVALID_BACKUP_MESSAGE,
  backupFileName,
  backupMessage,
  exportBackup,
  importBackup,
  saveRejectedLibrary,
  type BackupMessage,
  type ExportBackupResult,
  type ImportBackupResult,
} from './backup.ts';
export { useLibrary, useLibrarySaveError, useRejectedLibrary } from './useLibrary.ts';
