import { normalizeDayName } from '../../engine/shared/index.ts';

/** The colour of each weekday, keyed by its normalised Indonesian name. */
export const DAY_COLORS: Readonly<Record<string, string>> = Object.freeze({
  senin: '#38b6ff',
  selasa: '#9bd13c',
  rabu: '#22c3b0',
  kamis: '#a58bff',
  jumat: '#3ccf7a',
  sabtu: '#f7c531',
  minggu: '#ff6b9a',
});

/** The colour of a release day, or null for a missing day or one that is not a weekday. */
export function dayColor(day: string | null | undefined): string | null {
  if (!day) return null;
  const key = normalizeDayName(day);
  return Object.hasOwn(DAY_COLORS, key) ? DAY_COLORS[key] : null;
}
