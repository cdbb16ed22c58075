import type { Download } from '../../bridge/index.ts';
import { clockText } from '../components/index.ts';

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** A size as people read it: "0 B", "512 KB", "12,3 MB", "1,25 GB". */
export function sizeText(bytes: number): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  const number = value.toLocaleString('id-ID', {
    maximumFractionDigits: digits,
    useGrouping: false,
  });
  return `${number} ${UNITS[unit]}`;
}

/** The state as the row names it. */
export function stateText(item: Pick<Download, 'state' | 'error'>): string {
  switch (item.state) {
    case 'queued':
      return 'Menunggu';
    case 'running':
      return 'Mengunduh';
    case 'paused':
      return 'Dijeda';
    case 'done':
      return 'Selesai';
    case 'failed':
      return `Gagal: ${item.error}`;
    case 'missing':
      return 'File tidak ditemukan';
  }
}

/** Whole percent done, when the whole is known. */
export function percentDone(
  item: Pick<Download, 'state' | 'doneBytes' | 'totalBytes'>,
): number | null {
  if (item.state === 'done') return 100;
  if (item.totalBytes <= 0) return null;
  return Math.min(100, Math.floor((item.doneBytes / item.totalBytes) * 100));
}

/**
 * The amounts beside the bar: the pages of a chapter, the size done of the whole for an episode,
 * and while it runs its speed and the time left.
 */
export function amountText(item: Download): string {
  if (item.kind === 'chapter') {
    return item.state === 'done'
      ? `${item.pages} halaman · ${sizeText(item.totalBytes)}`
      : `${item.doneBytes} / ${item.pages} halaman`;
  }
  const size =
    item.totalBytes > 0
      ? `${sizeText(item.doneBytes)} / ${sizeText(item.totalBytes)}`
      : sizeText(item.doneBytes);
  if (item.state !== 'running' || item.speed <= 0) return size;
  const speed = `${sizeText(item.speed)}/dtk`;
  if (item.totalBytes <= 0) return `${size} · ${speed}`;
  const left = Math.ceil((item.totalBytes - item.doneBytes) / item.speed);
  return `${size} · ${speed} · ${clockText(left)} lagi`;
}
