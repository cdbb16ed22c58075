import type { AnimeDetail } from '../../engine/otakudesu/records.ts';
import type { AnimeSummary } from '../../engine/shared/records.ts';

/** Small records for the screens' tests; every field can be overridden. */

export function summary(id: string, over: Partial<AnimeSummary> = {}): AnimeSummary {
  return {
    id,
    title: `Judul ${id}`,
    posterUrl: `https://img.test/${id}.jpg`,
    latestEpisode: null,
    releaseDay: null,
    latestReleaseDate: null,
    ...over,
  };
}

/** A detail whose episode list runs from `newest` down to 1, newest first. */
export function detail(
  id: string,
  { score = null, newest = 0, ...over }: Partial<AnimeDetail> & { newest?: number } = {},
): AnimeDetail {
  return {
    id,
    title: `Judul ${id}`,
    japaneseTitle: null,
    posterUrl: `https://img.test/${id}.jpg`,
    score,
    type: 'TV',
    status: 'Ongoing',
    totalEpisodes: null,
    duration: null,
    aired: null,
    studios: null,
    genres: [],
    synopsis: [],
    episodes: Array.from({ length: newest }, (_, index) => ({
      id: `${id}-episode-${newest - index}`,
      title: `Episode ${newest - index}`,
    })),
    ...over,
  };
}

/**
 * Answers for a mocked engine operation, given by key when the test chooses: a call waits until
 * `answer` or `fail` settles its key, so a query can be held pending for as long as a test needs.
 */
export function heldAnswers<T>() {
  interface Held {
    promise: Promise<T>;
    resolve: (value: T) => void;
    reject: (error: Error) => void;
  }
  const held = new Map<string, Held>();
  const calls: string[] = [];
  const entry = (key: string): Held => {
    let found = held.get(key);
    if (!found) {
      const settle: Partial<Held> = {};
      settle.promise = new Promise<T>((resolve, reject) => {
        settle.resolve = resolve;
        settle.reject = reject;
      });
      settle.promise.catch(() => undefined);
      found = settle as Held;
      held.set(key, found);
    }
    return found;
  };
  return {
    /** The mocked operation's answer for `key`. */
    call: (key: string) => {
      calls.push(key);
      return entry(key).promise;
    },
    answer: (key: string, value: T) => entry(key).resolve(value),
    fail: (key: string, error: Error) => entry(key).reject(error),
    /** Every key asked for, in order, repeats included. */
    calls,
  };
}
