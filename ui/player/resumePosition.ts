import type { ProgressEntry } from '../../library/index.ts';

/** Where a saved position resumes: more than 10 s in and more than 30 s left, else the start. */
export function resumePosition(entry: ProgressEntry | undefined): number | null {
  if (!entry) return null;
  return entry.position > 10 && entry.duration - entry.position > 30 ? entry.position : null;
}
