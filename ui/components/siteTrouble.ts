/**
 * The last time a screen met a site that changed or asked for a browser check, kept for the run,
 * so the settings' source status can say where it happened.
 */
import { useSyncExternalStore } from 'react';
import type { SiteFailureKind } from '../../engine/apiError.ts';

export interface SiteTrouble {
  at: number;
  /** The screen's name as the user knows it. */
  screen: string;
}

/** The state names the screens and the source status use for the two kinds. */
export const SITE_FAILURE_LABELS: Readonly<Record<SiteFailureKind, string>> = Object.freeze({
  layout: 'Berubah',
  blocked: 'Diblokir',
});

/** Screen names by the first segment of the address; a title's own page by the second too. */
const SCREEN_NAMES: [RegExp, string][] = [
  [/^\/$/, 'Beranda anime'],
  [/^\/anime\//, 'Detail anime'],
  [/^\/watch\//, 'Tonton episode'],
  [/^\/movie\//, 'Movie'],
  [/^\/genres\//, 'Genre'],
  [/^\/manga\/?$/, 'Komik'],
  [/^\/manga\//, 'Detail komik'],
  [/^\/read\//, 'Baca chapter'],
  [/^\/schedule/, 'Jadwal rilis'],
  [/^\/history/, 'Riwayat'],
  [/^\/favorites/, 'Favorit'],
  [/^\/settings/, 'Pengaturan'],
];

export function screenNameOf(path: string): string {
  return SCREEN_NAMES.find(([pattern]) => pattern.test(path))?.[1] ?? 'Sorvani';
}

let last: SiteTrouble | null = null;
const listeners = new Set<() => void>();

export function recordSiteTrouble(path: string, at = Date.now()): void {
  last = { at, screen: screenNameOf(path) };
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useLastSiteTrouble(): SiteTrouble | null {
  return useSyncExternalStore(subscribe, () => last);
}
