import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { mangaSearchQuery } from '../../engine/queries.ts';
import { ErrorNotice, PosterGridSkeleton } from '../components/index.ts';
import { MangaCard } from './MangaCard.tsx';

interface MangaSearchResultsProps {
  query: string;
  onClose: () => void;
}

/** The titles found for a search text across its alternate titles. */
export function MangaSearchResults({ query, onClose }: MangaSearchResultsProps) {
  const search = useQuery(mangaSearchQuery(query));
  return (
    <section className="search-results" aria-label={`Hasil untuk "${query}"`}>
      <div className="screen-section-header">
        <h2 className="section-title">{`Hasil untuk "${query}"`}</h2>
        <button type="button" className="link-quiet" onClick={onClose}>
          <X size={16} aria-hidden="true" /> Tutup
        </button>
      </div>
      {search.isPending ? (
        <PosterGridSkeleton count={6} />
      ) : search.isError ? (
        <ErrorNotice message={search.error.message} onRetry={() => void search.refetch()} />
      ) : (
        <>
          <p className="search-results-status" role="status">
            {search.data.length === 0
              ? 'Tidak ada yang cocok. Coba kata kunci lain.'
              : `${search.data.length} hasil`}
          </p>
          {search.data.length > 0 ? (
            <div className="poster-grid search-results-grid" aria-busy={search.isFetching}>
              {search.data.map((manga) => (
                <div key={manga.id}>
                  <MangaCard manga={manga} />
                </div>
              ))}
            </div>
          ) : null}
        </>
      )}
    </section>
  );
}
