import { useQuery } from '@tanstack/react-query';
import { Play } from 'lucide-react';
import { Link } from 'react-router';
import { movieSlugOf } from '../../engine/oploverz/index.ts';
import { animeDetailQuery } from '../../engine/queries.ts';
import { useLibrary, type HistoryEntry } from '../../library/index.ts';
import { animePath, EpisodeTrack, PosterImage, relativeTime } from '../components/index.ts';
import { continuePlan, nextEpisodeOf } from './continueCard.ts';

interface ContinueWatchingCardProps {
  entry: HistoryEntry;
  className?: string;
}

/** One history entry: where the user stands in the series and a button that plays on. */
export function ContinueWatchingCard({ entry, className }: ContinueWatchingCardProps) {
  const progress = useLibrary((library) => library.progress[entry.episodeId] ?? null);
  const isMovie = movieSlugOf(entry.animeId) !== null;
  const detail = useQuery(animeDetailQuery(isMovie ? null : entry.animeId));
  const next = nextEpisodeOf(entry, detail.data);
  const nextWatched = useLibrary(
    (library) => next !== null && library.watchedEpisodeIds.includes(next.id),
  );
  const plan = continuePlan(entry, progress, next, nextWatched);
  const path = animePath(entry.animeId);
  const classes = className ? `panel continue-card ${className}` : 'panel continue-card';
  return (
    <article className={classes}>
      <Link to={path} className="continue-card-poster" tabIndex={-1} aria-hidden="true">
        <PosterImage src={entry.posterUrl} title={entry.animeTitle} />
      </Link>
      <div className="continue-card-body">
        <Link to={path} className="continue-card-title">
          {entry.animeTitle}
        </Link>
        <p className="continue-card-episode">
          {[entry.episodeTitle, plan.remaining].filter(Boolean).join(' · ')}
        </p>
        <EpisodeTrack current={plan.current} progress={progress} hasNext={plan.nextOut !== null} />
        <div className="continue-card-footer">
          {plan.nextOut !== null ? (
            <span className="continue-card-note is-new">Ep {plan.nextOut} sudah keluar</span>
          ) : (
            <span className="continue-card-note">Ditonton {relativeTime(entry.watchedAt)}</span>
          )}
          <Link to={plan.button.to} className="btn btn-sm btn-primary">
            <Play size={14} aria-hidden="true" /> {plan.button.text}
          </Link>
        </div>
      </div>
    </article>
  );
}
