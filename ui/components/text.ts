const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

const RELATIVE_UNITS: readonly [Intl.RelativeTimeFormatUnit, number][] = [
  ['day', DAY],
  ['hour', HOUR],
  ['minute', MINUTE],
];

const relativeFormat = new Intl.RelativeTimeFormat('id', { numeric: 'auto' });

/** How long ago (or ahead) `timestamp` lies, in Indonesian: "kemarin", "3 jam yang lalu". */
export function relativeTime(timestamp: number, now: number = Date.now()): string {
  const difference = timestamp - now;
  for (const [unit, size] of RELATIVE_UNITS) {
    if (size <= Math.abs(difference)) {
      return relativeFormat.format(Math.round(difference / size), unit);
    }
  }
  return 'baru saja';
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

/** A playback time: "1:02:03" from an hour on, else "2:03". */
export function clockText(seconds: number): string {
  const whole = Math.floor(seconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = twoDigits(whole % 60);
  return hours > 0 ? `${hours}:${twoDigits(minutes)}:${rest}` : `${minutes}:${rest}`;
}

/**
 * The class of the card at `index` of a continue row, which lays out one column, two from 768 px
 * and three from 1280 px, so that the row never wraps.
 */
export function continueRowVisibility(index: number): string | undefined {
  if (index === 0) return undefined;
  return index === 1 ? 'hide-below-768' : 'hide-below-1280';
}

/** The episode number a title names ("Episode 12 Subtitle Indonesia" gives 12), or null. */
export function episodeNumberOf(title: string): number | null {
  const match = /episode\s+(\d+)/i.exec(title);
  return match ? Number.parseInt(match[1], 10) : null;
}

/** The chapter number a title names, decimals kept ("Chapter 12.5" gives 12.5), or null. */
export function chapterNumberOf(title: string): number | null {
  const match = /chapter\s+(\d+(?:\.\d+)?)/i.exec(title);
  return match ? Number(match[1]) : null;
}

/** The title without its leading "Episode" word. */
export function episodeLabel(title: string): string {
  return title.replace(/^episode\s+/i, '');
}

/** The title without its leading "Chapter" word. */
export function chapterLabel(title: string): string {
  return title.replace(/^chapter\s+/i, '');
}

/**
 * A source's duration in Indonesian units: "24 min. per ep." reads "24 mnt/ep", and
 * "1 hr. 52 min." without the per-episode ending reads "1 jam 52 mnt".
 */
export function durationText(duration: string, perEpisode = true): string {
  // The ending and the spaces before it go; a pattern that began with the spaces would try every
  // space of a long run in turn, so they are trimmed from the text before the ending instead.
  const ending = /per\s*ep\.?/i.exec(duration);
  const rest = ending
    ? duration.slice(0, ending.index).trimEnd() + duration.slice(ending.index + ending[0].length)
    : duration;
  const text = rest
    .replace(/\bhr\.?/i, 'jam')
    .replace(/\bmin\.?/i, 'mnt')
    .trim();
  return perEpisode ? `${text}/ep` : text;
}

/** A source's airing status in Indonesian; statuses without a translation stay as they are. */
export function statusText(status: string): string {
  const key = status.trim().toLowerCase();
  if (key === 'ongoing') return 'Sedang tayang';
  if (key === 'completed' || key === 'complete') return 'Tamat';
  return status;
}
