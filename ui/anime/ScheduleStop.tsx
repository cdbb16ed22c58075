import type { CSSProperties } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Heart } from 'lucide-react';
import { Link } from 'react-router';
import type { AnimeDetail } from '../../engine/otakudesu/records.ts';
import type { LinkRef } from '../../engine/shared/records.ts';
import { animeDetailQuery } from '../../engine/queries.ts';
import { episodeLabel, episodeNumberOf } from '../../engine/shared/index.ts';
import type { HistoryEntry } from '../../library/index.ts';
import { animePath, PosterImage } from '../components/index.ts';

interface ScheduleStopProps {
  anime: LinkRef;
  /** The day's colour, or null for a day that is not a weekday. */
  color: string | null;
  favorite: boolean;
  /** The user's history entry of this anime, or null. */
  watched: HistoryEntry | null;
}

/** "Ep 12 · Skor 8.72 · Action, Fantasy": what the detail tells, in short. */
function metaLine(detail: AnimeDetail): string {
  const newest = detail.episodes[0];
  return [
    newest ? `Ep ${episodeLabel(newest.title)}` : null,
    detail.score ? `Skor ${detail.score}` : null,
    detail.genres
      .slice(0, 2)
      .map((genre) => genre.title)
      .join(', ') || null,
  ]
    .filter(Boolean)
    .join(' · ');
}

/** The mark at the stop's end: a newer episode than the one watched, or the one watched. */
function progressMark(detail: AnimeDetail | undefined, watched: HistoryEntry | null) {
  if (!watched) return null;
  const newestTitle = detail?.episodes[0]?.title;
  const newest = newestTitle ? episodeNumberOf(newestTitle) : null;
  const seen = episodeNumberOf(watched.episodeTitle);
  if (newest !== null && seen !== null && newest > seen) {
    return <span className="schedule-stop-new">Ep {newest} baru</span>;
  }
  return (
    <span className="schedule-stop-seen">Ditonton Ep {episodeLabel(watched.episodeTitle)}</span>
  );
}

/** One title of the chosen day, drawn as a stop on the day's line. */
export function ScheduleStop({ anime, color, favorite, watched }: ScheduleStopProps) {
  const detail = useQuery(animeDetailQuery(anime.id));
  const style = color ? ({ '--day-color': color } as CSSProperties) : undefined;
  const mark = progressMark(detail.data, watched);
  return (
    <li className="schedule-stop" style={style}>
      <Link to={animePath(anime.id)} className="schedule-stop-link">
        <span className={watched ? 'schedule-station is-watching' : 'schedule-station'} />
        {detail.isPending ? (
          <div className="skeleton schedule-stop-poster" />
        ) : (
          <PosterImage
            src={detail.data?.posterUrl}
            title={anime.title}
            className="schedule-stop-poster"
          />
        )}
        <div className="schedule-stop-text">
          <span className="schedule-stop-title">{anime.title}</span>
          {detail.data ? (
            <span className="schedule-stop-meta">{metaLine(detail.data)}</span>
          ) : detail.isPending ? (
            <span className="skeleton schedule-stop-meta-skeleton" />
          ) : null}
        </div>
        {mark || favorite ? (
          <div className="schedule-stop-marks">
            {mark}
            {favorite ? (
              <Heart
                size={14}
                className="schedule-stop-favorite"
                fill="currentColor"
                role="img"
                aria-label="Favorit"
              />
            ) : null}
          </div>
        ) : null}
      </Link>
    </li>
  );
}
