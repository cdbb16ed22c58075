import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { mangaSearchQuery } from '../../engine/queries.ts';
import { PosterGridSkeleton, QueryStates } from '../components/index.ts';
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
      <QueryStates query={search} skeleton={<PosterGridSkeleton count={6} />}>
        {(found) => (
          <>
            <p className="search-results-status" role="status">
              {found.length === 0
                ? 'Tidak ada yang cocok. Coba kata kunci lain.'
                : `${found.length} hasil`}
            </p>
            {found.length > 0 ? (
              <div className="poster-grid search-results-grid" aria-busy={search.isFetching}>
                {found.map((manga) => (
                  <div key={manga.id}>
                    <MangaCard manga={manga} />
                  </div>
                ))}
              </div>
            ) : null}
          </>
        )}
      </QueryStates>
    </section>
  );
}
