import { invoke } from './ipc.ts';

export type DownloadKind = 'episode' | 'chapter';
export type DownloadState = 'queued' | 'running' | 'paused' | 'done' | 'failed' | 'missing';

/** One download as the host reports it. */
export interface Download {
  id: number;
  kind: DownloadKind;
  /** The episode's or chapter's own id on its site. */
  itemId: string;
  seriesId: string;
  title: string;
  number: string;
  poster: string;
  state: DownloadState;
  /** The reason of a failure, in the user's words. */
  error: string;
  /** Bytes so far and in all (0 while unknown); for a chapter still downloading, its pages. */
  doneBytes: number;
  totalBytes: number;
  /** A chapter's page count; 0 for an episode. */
  pages: number;
  /** Bytes a second while running. */
  speed: number;
}

export interface DownloadList {
  /** The folder new downloads go to. */
  folder: string;
  items: Download[];
  /** Bytes the finished files take. */
  usedBytes: number;
  /** Grows with every change in the host: of two lists, the one with the larger is the newer. */
  revision: number;
}

/** What to download: the host builds the file's name and path from these fields. */
export type DownloadRequest = {
  title: string;
  number: string;
  itemId: string;
  seriesId?: string;
  poster?: string;
  referer?: string;
  headers?: Record<string, string>;
} & ({ kind: 'episode'; url: string } | { kind: 'chapter'; pages: string[] });

/** The event that brings the whole list after each change, at most four times a second. */
export const DOWNLOADS_CHANGED = 'downloads-changed';

export const listDownloads = () => invoke<DownloadList>('download.list');
export const enqueueDownload = (item: DownloadRequest) =>
  invoke<Download>('download.enqueue', { item });
export const pauseDownload = (id: number) => invoke<Download>('download.pause', { id });
export const resumeDownload = (id: number) => invoke<Download>('download.resume', { id });
export const cancelDownload = (id: number) => invoke<null>('download.cancel', { id });
export const removeDownload = (id: number) => invoke<null>('download.remove', { id });
export const openDownloadFolder = () => invoke<null>('download.openFolder');
/** The desktop's folder chooser; the list with the new folder, or null when the user cancels. */
export const chooseDownloadFolder = () => invoke<DownloadList | null>('download.chooseFolder');

/**
 * The address a media element plays a finished episode from: the host serves it on the loopback
 * under a secret of this run, since media elements load no custom-scheme address.
 */
export const downloadMediaUrl = (id: number) => invoke<string>('download.mediaUrl', { id });
/** The address of page `index` (from 0) of a finished chapter. */
export const localPageUrl = (id: number, index: number) => `/_local/${id}/${index}`;
