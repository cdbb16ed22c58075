import { Link } from 'react-router';
import type { MangaSummary } from '../../engine/komiku/index.ts';
import { mangaPath, PosterImage } from '../components/index.ts';

interface MangaCardProps {
  manga: MangaSummary;
  /** Text of the accent badge at the poster's top right. */
  badge?: string;
}

/** A poster card that opens the title's screen. */
export function MangaCard({ manga, badge }: MangaCardProps) {
  const meta = [manga.latestChapter, manga.updated].filter(Boolean).join(' · ');
  return (
    <Link to={mangaPath(manga.id)} className="anime-card manga-card">
      <div className="anime-card-poster">
        <PosterImage src={manga.posterUrl} title={manga.title} />
        {manga.type || badge ? (
          <div className="anime-card-badges">
            {manga.type ? <span className="manga-card-type">{manga.type}</span> : null}
            {badge ? <span className="anime-card-tag">{badge}</span> : null}
          </div>
        ) : null}
      </div>
      <div className="anime-card-title">{manga.title}</div>
      {meta ? <div className="manga-card-meta">{meta}</div> : null}
    </Link>
  );
}
