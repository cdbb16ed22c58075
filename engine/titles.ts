/** Any result of a site's search: something with an identity and a title. */
export interface TitledItem {
  id: string;
  title: string;
}

/** How many other titles a search also runs under, at most. */
const MAX_ALTERNATE_TITLES = 3;

/** Shortest normalised form worth a search of its own. */
const MIN_ALTERNATE_LENGTH = 3;
/** Shortest normalised query worth scoring against. */
const MIN_SCORING_LENGTH = 2;
/** A result at least this close means the search found what was asked for. */
const GOOD_MATCH = 0.8;
/** Once a good match exists, results below this are noise. */
const WEAK_MATCH = 0.3;

const SUBTITLE_WORDS = /subtitle indonesia|sub indo/g;
const NOT_ASCII_ALNUM = /[^a-z0-9]/g;
/** Starts only where a run of white space starts, so a long run is read once. */
const SERIES_REMARK =
  /(?<!\s)\s+(?:season\s*\d+|\d+(?:st|nd|rd|th)\s+season|s\d+|part\s*\d+|(?:the\s+)?final\s+season|movie|ova|ona|special|bd)\b[^]*$/i;

/**
 * The form in which two titles are compared: ASCII lower-case letters and digits only, with the
 * sites' subtitle remarks dropped. A title in another script normalises to the empty text.
 */
export function normalizeTitle(text: string): string {
  return text.toLowerCase().replace(SUBTITLE_WORDS, '').replace(NOT_ASCII_ALNUM, '');
}

/**
 * The series' own name: the part before the first colon, without a trailing season, part,
 * movie or special remark.
 */
export function baseTitle(text: string): string {
  const colon = text.indexOf(':');
  const head = colon === -1 ? text : text.slice(0, colon);
  return head.replace(SERIES_REMARK, '').trim();
}

/**
 * The other titles worth searching under, in the candidates' order: each candidate's base title
 * (or the candidate itself when its base is too short), leaving out what normalises to the
 * query, to an earlier pick or to fewer than three characters.
 */
export function pickAlternateTitles(
  query: string,
  candidates: readonly string[],
  max = MAX_ALTERNATE_TITLES,
): string[] {
  const seen = new Set([normalizeTitle(query)]);
  const picked: string[] = [];
  for (const candidate of candidates) {
    if (picked.length >= max) break;
    const base = baseTitle(candidate);
    const title = normalizeTitle(base).length >= MIN_ALTERNATE_LENGTH ? base : candidate.trim();
    const form = normalizeTitle(title);
    if (form.length < MIN_ALTERNATE_LENGTH || seen.has(form)) continue;
    seen.add(form);
    picked.push(title);
  }
  return picked;
}

function bigrams(text: string): string[] {
  const pairs: string[] = [];
  for (let i = 0; i + 1 < text.length; i++) pairs.push(text.slice(i, i + 2));
  return pairs;
}

/**
 * How alike two normalised titles are: 2 when equal, 1 when one contains the other, else the
 * Dice coefficient of their two-character pieces (0 to 1).
 */
export function titleSimilarity(a: string, b: string): number {
  if (!a || !b) return 0;
  if (a === b) return 2;
  if (a.includes(b) || b.includes(a)) return 1;
  const left = bigrams(a);
  const right = bigrams(b);
  if (!left.length || !right.length) return 0;
  const remaining = new Map<string, number>();
  for (const pair of right) remaining.set(pair, (remaining.get(pair) ?? 0) + 1);
  let matches = 0;
  for (const pair of left) {
    const count = remaining.get(pair) ?? 0;
    if (count === 0) continue;
    remaining.set(pair, count - 1);
    matches++;
  }
  return (2 * matches) / (left.length + right.length);
}

/**
 * Merges result lists (first list first, later repeats of an id dropped) and orders them by how
 * closely each title matches the best of the scoring queries. When some result matches well,
 * the weak ones are dropped; equal scores keep their merged order.
 */
export function rankResults<T extends TitledItem>(
  lists: readonly (readonly T[])[],
  queries: readonly string[],
): T[] {
  const forms = queries.map(normalizeTitle).filter((form) => form.length >= MIN_SCORING_LENGTH);
  const taken = new Set<string>();
  const scored: { item: T; score: number }[] = [];
  for (const list of lists) {
    for (const item of list) {
      if (taken.has(item.id)) continue;
      taken.add(item.id);
      const title = normalizeTitle(item.title);
      const score = forms.reduce((high, form) => Math.max(high, titleSimilarity(title, form)), 0);
      scored.push({ item, score });
    }
  }
  const best = scored.reduce((high, { score }) => Math.max(high, score), 0);
  const kept = best >= GOOD_MATCH ? scored.filter(({ score }) => score >= WEAK_MATCH) : scored;
  return kept.sort((a, b) => b.score - a.score).map(({ item }) => item);
}
