import type { ReactNode } from 'react';
import { Heart } from 'lucide-react';
import { HeroBackdrop } from './HeroBackdrop.tsx';
import { PosterImage } from './PosterImage.tsx';

interface DetailHeaderProps {
  posterUrl: string | null;
  title: string;
  /** Reach over the scroll area's top padding. */
  flush?: boolean;
  /** What follows the title: names, facts, genres and the button row. */
  children: ReactNode;
}

/** The poster and title block of a detail screen, over the poster's blurred backdrop. */
export function DetailHeader({ posterUrl, title, flush = true, children }: DetailHeaderProps) {
  return (
    <HeroBackdrop src={posterUrl} flush={flush}>
      <div className="detail-header">
        <PosterImage src={posterUrl} title={title} className="detail-poster" />
        <div className="detail-info">
          <h1 className="detail-title">{title}</h1>
          {children}
        </div>
      </div>
    </HeroBackdrop>
  );
}

interface FavoriteButtonProps {
  isFavorite: boolean;
  onToggle: () => void;
}

/** Follows a title as a favorite, or stops following it. */
export function FavoriteButton({ isFavorite, onToggle }: FavoriteButtonProps) {
  return (
    <button
      type="button"
      className={
        isFavorite
          ? 'btn btn-secondary favorite-button is-favorite'
          : 'btn btn-secondary favorite-button'
      }
      aria-pressed={isFavorite}
      onClick={onToggle}
    >
      <Heart size={18} fill={isFavorite ? 'currentColor' : 'none'} aria-hidden="true" />
      {isFavorite ? 'Favorit' : 'Tambah ke Favorit'}
    </button>
  );
}
