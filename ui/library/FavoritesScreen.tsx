import type { ReactNode } from 'react';
import { BookOpen, Heart } from 'lucide-react';
import { Link } from 'react-router';
import { useLibrary } from '../../library/index.ts';
import { useWatchAnimeFavorites, useWatchMangaFavorites } from '../../services/watcher/index.ts';
import { AnimeCard, EmptyState, KindTabs, useKindTab } from '../components/index.ts';
import { MangaCard } from '../manga/MangaCard.tsx';
import { sortByNewCount } from './sortByNewCount.ts';

interface FavoritesGridProps<T> {
  /** Accessible name of the grid. */
  label: string;
  favorites: readonly T[];
  idOf: (favorite: T) => string;
  newCounts: ReadonlyMap<string, number>;
  /** Shown instead of the grid while there are no favorites. */
  empty: ReactNode;
  renderCard: (favorite: T, badge: string | undefined) => ReactNode;
}

/** Poster cards of the favorites, those with news first, each with its "+n baru" badge. */
function FavoritesGrid<T>({
  label,
  favorites,
  idOf,
  newCounts,
  empty,
  renderCard,
}: FavoritesGridProps<T>) {
  if (favorites.length === 0) return empty;
  return (
    <ul className="poster-grid favorites-grid" aria-label={label}>
      {sortByNewCount(favorites, idOf, newCounts).map((favorite) => {
        const count = newCounts.get(idOf(favorite));
        return (
          <li key={idOf(favorite)}>{renderCard(favorite, count ? `+${count} baru` : undefined)}</li>
        );
      })}
    </ul>
  );
}

function AnimeFavorites({ newCounts }: { newCounts: ReadonlyMap<string, number> }) {
  const favorites = useLibrary((library) => library.favorites);
  return (
    <FavoritesGrid
      label="Anime favorit"
      favorites={favorites}
      idOf={(favorite) => favorite.animeId}
      newCounts={newCounts}
      empty={
        <EmptyState
          icon={Heart}
          title="Belum ada anime favorit"
          body={
            <>
              Tekan "Tambah ke Favorit" di halaman anime untuk dapat kabar episode baru.{' '}
              <Link to="/" className="empty-state-link">
                Jelajahi anime
              </Link>
            </>
          }
        />
      }
      renderCard={(favorite, badge) => (
        <AnimeCard
          anime={{
            id: favorite.animeId,
            title: favorite.title,
            posterUrl: favorite.posterUrl,
            latestEpisode: null,
            releaseDay: null,
            latestReleaseDate: null,
          }}
          badge={badge}
        />
      )}
    />
  );
}

function MangaFavorites({ newCounts }: { newCounts: ReadonlyMap<string, number> }) {
  const favorites = useLibrary((library) => library.mangaFavorites);
  return (
    <FavoritesGrid
      label="Komik favorit"
      favorites={favorites}
      idOf={(favorite) => favorite.mangaId}
      newCounts={newCounts}
      empty={
        <EmptyState
          icon={BookOpen}
          title="Belum ada komik favorit"
          body={
            <>
              Tekan "Tambah ke Favorit" di halaman komik untuk dapat kabar chapter baru.{' '}
              <Link to="/manga" className="empty-state-link">
                Jelajahi komik
              </Link>
            </>
          }
        />
      }
      renderCard={(favorite, badge) => (
        <MangaCard
          manga={{
            id: favorite.mangaId,
            title: favorite.title,
            posterUrl: favorite.posterUrl,
            type: null,
            latestChapter: null,
            updated: null,
          }}
          badge={badge}
        />
      )}
    />
  );
}

/**
 * The followed anime and manga as poster grids, those with new episodes or chapters first. The
 * counts come from the watchers without polling: this screen only reads what they find.
 */
export function FavoritesScreen() {
  const [kind, chooseKind] = useKindTab();
  const newEpisodes = useWatchAnimeFavorites();
  const newChapters = useWatchMangaFavorites();
  return (
    <>
      <header className="library-header">
        <h1 className="page-title">Favorit</h1>
      </header>
      <KindTabs
        value={kind}
        onChange={chooseKind}
        badges={{ anime: newEpisodes.size, komik: newChapters.size }}
      />
      {kind === 'komik' ? (
        <MangaFavorites newCounts={newChapters} />
      ) : (
        <AnimeFavorites newCounts={newEpisodes} />
      )}
    </>
  );
}
