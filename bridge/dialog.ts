import { invoke } from './ipc.ts';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Asks the user for one existing file; null when cancelled. The path is then readable. */
export function openFileDialog(options: { filters?: DialogFilter[] } = {}): Promise<string | null> {
  return invoke('dialog.open', {
    multiple: false,
    directory: false,
    filters: options.filters ?? [],
  });
}

/** Asks the user where to save; null when cancelled. The path is then writable. */
export function saveFileDialog(
  options: { defaultPath?: string; filters?: DialogFilter[] } = {},
): Promise<string | null> {
  return invoke('dialog.save', {
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  });
}
