import { Link } from 'react-router';
import type { AnimeSummary } from '../../engine/shared/records.ts';
import { dayColor } from './days.ts';
import { EpisodeBadge } from './EpisodeBadge.tsx';
import { animePath } from './paths.ts';
import { PosterImage } from './PosterImage.tsx';

interface AnimeCardProps {
  anime: AnimeSummary;
  /** Text of the accent badge at the poster's top right. */
  badge?: string;
}

/** A poster card that opens the title's screen. */
export function AnimeCard({ anime, badge }: AnimeCardProps) {
  const color = dayColor(anime.releaseDay);
  const meta = [anime.releaseDay, anime.latestReleaseDate].filter(Boolean).join(' · ');
  return (
    <Link to={animePath(anime.id)} className="anime-card">
      <div className="anime-card-poster">
        <PosterImage src={anime.posterUrl} title={anime.title} />
        {anime.latestEpisode !== null || badge ? (
          <div className="anime-card-badges">
            {anime.latestEpisode !== null ? <EpisodeBadge number={anime.latestEpisode} /> : null}
            {badge ? <span className="anime-card-tag">{badge}</span> : null}
          </div>
        ) : null}
      </div>
      <div className="anime-card-title">{anime.title}</div>
      {meta ? (
        <div className="anime-card-meta">
          {color ? <span className="anime-card-day" style={{ background: color }} /> : null}
          <span>{meta}</span>
        </div>
      ) : null}
    </Link>
  );
}
