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
