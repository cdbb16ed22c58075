/**
 * Browser checks that protection services put in front of a site. Such a check answers with one
 * of a few statuses and a page meant for a browser's script, never with the page that was asked
 * for; the marks below tell it from an ordinary error page.
 */

/** The statuses a check answers with: refused, too many requests, or unavailable for now. */
export const CHALLENGE_STATUSES: ReadonlySet<number> = new Set([403, 429, 503]);

/** An answer as far as the marks look at it. */
export interface ChallengeAnswer {
  status: number;
  headers: Headers;
  /** The body, or as much of it as could be read. */
  text: string;
}

interface ChallengeMark {
  name: string;
  test: (answer: ChallengeAnswer) => boolean;
}

export const CHALLENGE_MARKS: readonly ChallengeMark[] = [
  {
    // The check's own form, which the page's script posts once the browser has proved itself.
    name: 'challenge form',
    test: ({ text }) => /<form\b[^>]*\bid\s*=\s*["']?challenge-form\b/i.test(text),
  },
  {
    // Class names, ids, script and cookie names of the largest protection service: "cf-chl-…",
    // "cf-browser-verification", "cf-turnstile", "__cf_chl_opt", "__cf_bm".
    name: 'cf marker',
    test: ({ text }) =>
      /\bcf-(?:chl|challenge|browser-verification|turnstile|please-wait|wrapper)\b|__cf_?(?:chl|bm)/i.test(
        text,
      ),
  },
  {
    // The waiting page's title: "Just a moment...", "Attention Required!", "Please Wait...",
    // "Checking your browser", "DDoS-Guard", "One more step".
    name: 'waiting title',
    test: ({ text }) =>
      /<title[^>]*>\s*(?:just a moment|attention required|please wait|checking your browser|ddos-guard|one more step)/i.test(
        text,
      ),
  },
  {
    // The server names the time after which to come back, as checks and rate limits do.
    name: 'Retry-After',
    test: ({ headers }) => headers.has('Retry-After'),
  },
];

/** The names of the marks the answer shows; empty when it is no check. */
export function challengeMarksOf(answer: ChallengeAnswer): string[] {
  if (!CHALLENGE_STATUSES.has(answer.status)) return [];
  return CHALLENGE_MARKS.filter((mark) => mark.test(answer)).map((mark) => mark.name);
}

export function isChallenge(answer: ChallengeAnswer): boolean {
  return challengeMarksOf(answer).length > 0;
}
