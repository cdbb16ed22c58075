export { HostError, invoke } from './ipc.ts';
export { emit, listen, type Unlisten } from './events.ts';
export { hostFetch, type HostRequestInit, type HttpFetch } from './http.ts';
export { openFileDialog, saveFileDialog, type DialogFilter } from './dialog.ts';
export { readTextFile, writeTextFile } from './fs.ts';
export { isPermissionGranted, requestPermission } from './notification.ts';
export { openUrl } from './opener.ts';
export { relaunch } from './process.ts';
export { checkForUpdate, downloadAndInstall, type HostUpdate } from './updater.ts';
export { saveWatchlist, showNotification } from './commands.ts';
export {
  cancelDownload,
  chooseDownloadFolder,
  DOWNLOADS_CHANGED,
  downloadMediaUrl,
  enqueueDownload,
  listDownloads,
  localPageUrl,
  openDownloadFolder,
  pauseDownload,
  removeDownload,
  resumeDownload,
  type Download,
  type DownloadKind,
  type DownloadList,
  type DownloadRequest,
  type DownloadState,
} from './downloads.ts';
export { verifyInBrowser } from './verify.ts';
