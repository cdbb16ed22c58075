import { Link } from 'react-router';
import type { LinkRef } from '../../engine/shared/records.ts';
import { genrePath } from './paths.ts';

interface GenreChipsProps {
  genres: readonly LinkRef[];
  label?: string;
  /** `scroll-row` keeps the chips on one scrolling row on narrow windows. */
  layout?: 'wrap' | 'scroll-row';
}

/** One pill link per genre, to that genre's page. */
export function GenreChips({ genres, label = 'Genre', layout = 'wrap' }: GenreChipsProps) {
  return (
    <ul aria-label={label} className={layout === 'wrap' ? 'genre-chips' : 'scroll-row'}>
      {genres.map((genre) => (
        <li key={genre.id}>
          <Link to={genrePath(genre.id)} className="genre-chip">
            {genre.title}
          </Link>
        </li>
      ))}
    </ul>
  );
}
