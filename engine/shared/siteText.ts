/**
 * Readings of the sites' own words that the screens show or compare: episode and chapter numbers
 * and labels in titles, durations, airing statuses, day names and scores.
 */

/** Digits read as a number; null when none matched or they run past any number. */
function numberOf(digits: string | undefined): number | null {
  const number = digits === undefined ? Number.NaN : Number(digits);
  return Number.isFinite(number) ? number : null;
}

/** The episode number a title names ("Episode 12 Subtitle Indonesia" gives 12), or null. */
export function episodeNumberOf(title: string): number | null {
  return numberOf(/episode\s+(\d+)/i.exec(title)?.[1]);
}

/** The episode number the second site is searched for: "Episode 12" gives 12; 12.5 or 0 none. */
export function fallbackNumberOf(title: string): number | null {
  const number = numberOf(/Episode\s+(\d+)(?![.\d])/i.exec(title)?.[1]);
  return number !== null && number > 0 ? number : null;
}

/** The chapter number a title names, decimals kept ("Chapter 12.5" gives 12.5), or null. */
export function chapterNumberOf(title: string): number | null {
  return numberOf(/chapter\s+(\d+(?:\.\d+)?)/i.exec(title)?.[1]);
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

/** The manga site's words for a title's run, lower case, and how the screens say them. */
const MANGA_STATUS_WORDS: Readonly<Record<string, string>> = {
  ongoing: 'Berjalan',
  end: 'Tamat',
  completed: 'Tamat',
  complete: 'Tamat',
};

/** A manga's status in Indonesian: "Ongoing" gives "Berjalan", "End" "Tamat"; others as written. */
export function mangaStatusText(status: string): string {
  return MANGA_STATUS_WORDS[status.trim().toLowerCase()] ?? status;
}

/** Lower case with everything outside a to z removed: "Jum'at" gives "jumat". */
export function normalizeDayName(day: string): string {
  return day.toLowerCase().replace(/[^a-z]/g, '');
}

/**
 * A detail page's score read as a decimal number from its start ("8.12" and "8.12 / 10" give
 * 8.12); null when the text does not begin with a number.
 */
export function scoreOf(text: string | null | undefined): number | null {
  if (!text) return null;
  const score = Number.parseFloat(text);
  return Number.isFinite(score) ? score : null;
}
