import type { AnimeDetail } from '../../engine/otakudesu/records.ts';
import { scoreOf } from '../../engine/shared/index.ts';
import type { AnimeSummary } from '../../engine/shared/records.ts';

/** How many titles the top list shows. */
export const TOP_TEN_SIZE = 10;

/** A ranked title of the top list. */
export interface RankedAnime {
  anime: AnimeSummary;
  rank: number;
  score: number;
}

/** A score with exactly two decimals, as the top list writes it. */
export function scoreText(score: number): string {
  return score.toFixed(2);
}

/**
 * The ten best-scored titles of `titles`, whose details `detailOf` gives (undefined while a
 * detail is missing or failed). Titles without a score are left out; equal scores keep the order
 * of `titles`, and a title listed twice counts once.
 */
export function rankTopTen(
  titles: readonly AnimeSummary[],
  detailOf: (id: string) => AnimeDetail | undefined,
): RankedAnime[] {
  const seen = new Set<string>();
  const scored: { anime: AnimeSummary; score: number }[] = [];
  for (const anime of titles) {
    if (seen.has(anime.id)) continue;
    seen.add(anime.id);
    const score = scoreOf(detailOf(anime.id)?.score);
    if (score !== null) scored.push({ anime, score });
  }
  return scored
    .sort((a, b) => b.score - a.score)
    .slice(0, TOP_TEN_SIZE)
    .map((entry, index) => ({ ...entry, rank: index + 1 }));
}
