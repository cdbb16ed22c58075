import { useQueries } from '@tanstack/react-query';
import { Star } from 'lucide-react';
import { Link } from 'react-router';
import type { AnimeDetail } from '../../engine/otakudesu/records.ts';
import type { AnimeSummary } from '../../engine/shared/records.ts';
import { animeDetailQuery } from '../../engine/queries.ts';
import { animePath, PosterImage, ScreenDrawn, ScreenSection } from '../components/index.ts';
import { rankTopTen, scoreText, TOP_TEN_SIZE, type RankedAnime } from './topTen.ts';

function TopTenItem({ anime, rank, score }: RankedAnime) {
  return (
    <li>
      <Link to={animePath(anime.id)} className="anime-card">
        <div className="anime-card-poster top-ten-poster">
          <PosterImage src={anime.posterUrl} title={anime.title} />
          <span className="top-ten-score">
            <Star size={12} fill="currentColor" aria-hidden="true" />
            {scoreText(score)}
          </span>
          <span className="top-ten-rank" aria-hidden="true">
            {rank}
          </span>
        </div>
        <div className="anime-card-title">
          <span className="sr-only">Peringkat {rank}: </span>
          {anime.title}
        </div>
      </Link>
    </li>
  );
}

function TopTenPlaceholders() {
  return (
    <ol className="top-ten" aria-hidden="true">
      {Array.from({ length: TOP_TEN_SIZE }, (_, index) => (
        <li key={index}>
          <div className="skeleton poster-skeleton-cover" />
          <div className="skeleton poster-skeleton-title" />
        </li>
      ))}
    </ol>
  );
}

/**
 * The best-scored of `titles`, by the score on each title's detail page. Every detail is asked
 * for at once; the list waits until none is pending, and is left out when no title has a score.
 */
export function TopNewAnime({ titles }: { titles: readonly AnimeSummary[] }) {
  const ids = [...new Set(titles.map((anime) => anime.id))];
  const details = useQueries({
    queries: ids.map((id) => animeDetailQuery(id)),
    combine: (results) => ({
      pending: results.some((result) => result.isPending),
      arrivedAt: Math.max(0, ...results.map((result) => result.dataUpdatedAt)),
      byId: new Map(
        results.flatMap((result, index): [string, AnimeDetail][] =>
          result.data ? [[ids[index], result.data]] : [],
        ),
      ),
    }),
  });
  const ranked = details.pending ? [] : rankTopTen(titles, (id) => details.byId.get(id));
  if (!details.pending && ranked.length === 0) return null;
  return (
    <ScreenSection title="Top 10 anime baru">
      <p className="section-lead">Skor tertinggi dari anime yang sedang tayang dan baru selesai.</p>
      {details.pending ? (
        <TopTenPlaceholders />
      ) : (
        <ol className="top-ten">
          {ranked.map((entry) => (
            <TopTenItem key={entry.anime.id} {...entry} />
          ))}
          <ScreenDrawn screen="home.top-ten" arrivedAt={details.arrivedAt} />
        </ol>
      )}
    </ScreenSection>
  );
}
