import { openFileDialog, saveFileDialog, type DialogFilter } from '../bridge/dialog.ts';
import { readTextFile, writeTextFile } from '../bridge/fs.ts';
import { exportLibraryText, mergeIntoLibrary, rejectedLibraryText } from './store.ts';
import type { LibraryState } from './types.ts';
import { validateLibrary } from './validate.ts';

export const BACKUP_FILTERS: DialogFilter[] = [{ name: 'Backup Sorvani', extensions: ['json'] }];

export const INVALID_BACKUP_MESSAGE = 'File ini bukan backup Sorvani yang valid.';
export const BACKUP_FAILED_MESSAGE = 'Terjadi kesalahan saat memproses file.';

/** `failed`: the dialog or the file write failed; `reason` is the host's own text. */
export type ExportBackupResult =
  { kind: 'cancelled' } | { kind: 'exported'; path: string } | { kind: 'failed'; reason: string };

/**
 * `imported` counts the rows of the file (after validation), not the rows the merge added.
 * `invalid`: the file could not be read, is not UTF-8 JSON or is not a library.
 * `failed`: the dialog failed.
 */
export type ImportBackupResult =
  | { kind: 'cancelled' }
  | { kind: 'imported'; history: number; favorites: number }
  | { kind: 'invalid' }
  | { kind: 'failed'; reason: string };

export interface BackupMessage {
  kind: 'success' | 'error';
  text: string;
}

const CANCELLED = { kind: 'cancelled' } as const;
const INVALID = { kind: 'invalid' } as const;

function failed(error: unknown): { kind: 'failed'; reason: string } {
  return { kind: 'failed', reason: error instanceof Error ? error.message : String(error) };
}

/** The UTC date of `now` as "YYYY-MM-DD". */
function utcDate(now: Date): string {
  const year = String(now.getUTCFullYear()).padStart(4, '0');
  const month = String(now.getUTCMonth() + 1).padStart(2, '0');
  const day = String(now.getUTCDate()).padStart(2, '0');
  return `${year}-${month}-${day}`;
}

/** "sorvani-backup-YYYY-MM-DD.json" with the UTC date of `now`. */
export function backupFileName(now: Date): string {
  return `sorvani-backup-${utcDate(now)}.json`;
}

/** Asks where to save, proposing `defaultPath`, and writes the text `content` gives there. */
async function saveToChosenFile(
  defaultPath: string,
  content: () => string,
): Promise<ExportBackupResult> {
  try {
    const path = await saveFileDialog({ defaultPath, filters: BACKUP_FILTERS });
    if (!path) return CANCELLED;
    await writeTextFile(path, content());
    return { kind: 'exported', path };
  } catch (error) {
    return failed(error);
  }
}

/** Asks where to save and writes the current library there, indented. */
export function exportBackup(): Promise<ExportBackupResult> {
  return saveToChosenFile(backupFileName(new Date()), exportLibraryText);
}

/** "sorvani-data-lama-YYYY-MM-DD.json" with the UTC date of `now`. */
export function rejectedLibraryFileName(now: Date): string {
  return `sorvani-data-lama-${utcDate(now)}.json`;
}

/**
 * Asks where to save and writes the unreadable library kept aside there, byte for byte as it was
 * stored, so that a version that reads it can import it or the user can mend it.
 */
export function saveRejectedLibrary(): Promise<ExportBackupResult> {
  return saveToChosenFile(rejectedLibraryFileName(new Date()), () => {
    const text = rejectedLibraryText();
    if (text === null) throw new Error('no unreadable library is kept');
    return text;
  });
}

/** The library in a backup file's bytes, or null. A leading byte-order mark is dropped. */
function parseBackup(bytes: Uint8Array): LibraryState | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
  return validateLibrary(parsed);
}

/**
 * Asks for a backup file and merges it into the library. The library changes only once the whole
 * file has been read, parsed and accepted.
 */
export async function importBackup(): Promise<ImportBackupResult> {
  let path: string | null;
  try {
    path = await openFileDialog({ filters: BACKUP_FILTERS });
  } catch (error) {
    return failed(error);
  }
  if (!path) return CANCELLED;
  let bytes: Uint8Array;
  try {
    bytes = await readTextFile(path);
  } catch {
    return INVALID;
  }
  const library = parseBackup(bytes);
  if (library === null) return INVALID;
  mergeIntoLibrary(library);
  return { kind: 'imported', history: library.history.length, favorites: library.favorites.length };
}

/** The message line of a backup action's outcome; null after a cancel. */
export function backupMessage(
  result: ExportBackupResult | ImportBackupResult,
): BackupMessage | null {
  switch (result.kind) {
    case 'cancelled':
      return null;
    case 'exported':
      return {
        kind: 'success',
        text: result.path.startsWith('content://')
          ? 'Backup tersimpan di folder yang kamu pilih.'
          : `Backup tersimpan di ${result.path}`,
      };
    case 'imported':
      return {
        kind: 'success',
        text: `Backup digabung: ${result.history} riwayat dan ${result.favorites} favorit dari file.`,
      };
    case 'invalid':
      return { kind: 'error', text: INVALID_BACKUP_MESSAGE };
    case 'failed':
      return { kind: 'error', text: BACKUP_FAILED_MESSAGE };
  }
}
