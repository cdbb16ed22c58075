import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { Link } from 'react-router';
import { animeSearchQuery } from '../../engine/queries.ts';
import { AnimeCard, PosterGridSkeleton, QueryStates, ScreenSection } from '../components/index.ts';

const NO_RESULTS = 'Tidak ada yang cocok. Coba kata kunci lain atau judul dalam bahasa Jepang.';

/** The cross-source search's results for `query`, with a link that closes them. */
export function AnimeSearchResults({ query }: { query: string }) {
  const search = useQuery(animeSearchQuery(query));
  const close = (
    <Link to="/" className="link-quiet">
      <X size={16} aria-hidden="true" /> Tutup
    </Link>
  );
  return (
    <ScreenSection title={`Hasil untuk "${query}"`} action={close}>
      <QueryStates query={search} skeleton={<PosterGridSkeleton count={6} spacing={16} />}>
        {(found) => (
          <>
            <p role="status" className="search-status">
              {found.length === 0 ? NO_RESULTS : `${found.length} hasil`}
            </p>
            <div className="poster-grid search-grid" aria-busy={search.isFetching}>
              {found.map((anime) => (
                <AnimeCard key={anime.id} anime={anime} />
              ))}
            </div>
          </>
        )}
      </QueryStates>
    </ScreenSection>
  );
}
