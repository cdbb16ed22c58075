import type { ScheduleDay } from '../../engine/otakudesu/records.ts';
import { normalizeDayName } from '../../engine/shared/index.ts';

/** The weekdays in the order of the local weekday number, Sunday first. */
export const DAY_ORDER = ['minggu', 'senin', 'selasa', 'rabu', 'kamis', 'jumat', 'sabtu'] as const;

/** The offset of a day text outside DAY_ORDER: after every weekday. */
const UNKNOWN_DAY_OFFSET = 99;

/** A schedule day placed in the week that starts today. */
export interface PlacedDay extends ScheduleDay {
  /** Days from today; 99 for a day text that is not a weekday. */
  offset: number;
  isToday: boolean;
}

const dateFormat = new Intl.DateTimeFormat('id-ID', { day: 'numeric', month: 'long' });

/**
 * The schedule's days from today on: today first, the rest of the week after it, day texts that
 * are not weekdays last (source order among equals). With `favoriteIds`, each day keeps only
 * those titles; no day is dropped.
 */
export function orderScheduleDays(
  days: readonly ScheduleDay[],
  now: Date,
  favoriteIds?: ReadonlySet<string>,
): PlacedDay[] {
  const today = now.getDay();
  return days
    .map((day) => {
      const index = (DAY_ORDER as readonly string[]).indexOf(normalizeDayName(day.day));
      const offset = index < 0 ? UNKNOWN_DAY_OFFSET : (index - today + 7) % 7;
      const anime = favoriteIds ? day.anime.filter((ref) => favoriteIds.has(ref.id)) : day.anime;
      return { day: day.day, anime, offset, isToday: offset === 0 };
    })
    .sort((a, b) => a.offset - b.offset);
}

/** The day whose text is `chosen`, else the first day. */
export function chosenDay(days: readonly PlacedDay[], chosen: string | null): PlacedDay | null {
  return days.find((day) => day.day === chosen) ?? days[0] ?? null;
}

/** "Rabu, 23 April": the day text and its date in the coming week; the text alone off the week. */
export function dayDateLabel(day: PlacedDay, now: Date): string {
  if (day.offset === UNKNOWN_DAY_OFFSET) return day.day;
  const date = new Date(now.getFullYear(), now.getMonth(), now.getDate() + day.offset);
  return `${day.day}, ${dateFormat.format(date)}`;
}
