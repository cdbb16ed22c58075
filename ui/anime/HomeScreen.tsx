import { useQuery } from '@tanstack/react-query';
import { useSearchParams } from 'react-router';
import { homeQuery } from '../../engine/queries.ts';
import { PosterGridSkeleton, QueryStates, SearchForm } from '../components/index.ts';
import { AnimeBrowser } from './AnimeBrowser.tsx';
import { AnimeSearchResults } from './AnimeSearchResults.tsx';
import { ContinueWatching } from './ContinueWatching.tsx';
import { TopNewAnime } from './TopNewAnime.tsx';

/** The front page's two lists as one, running series first. */
function HomeTitles() {
  const home = useQuery(homeQuery);
  return (
    <QueryStates query={home} skeleton={<PosterGridSkeleton count={10} spacing={16} />}>
      {({ ongoing, completed }) => <TopNewAnime titles={[...ongoing, ...completed]} />}
    </QueryStates>
  );
}

/**
 * The anime home: the search field, then either the results for the address's `q` or what the
 * user was watching, the best-rated new titles and the browser of every list.
 */
export function HomeScreen() {
  const [params, setParams] = useSearchParams();
  const query = (params.get('q') ?? '').trim();
  return (
    <div className="screen-stack">
      <h1 className="sr-only">Anime</h1>
      <SearchForm
        query={query}
        onSearch={(text) => setParams(text ? { q: text } : {})}
        label="Cari judul anime"
        placeholder="Cari anime, mis. One Piece"
      />
      {query ? (
        <AnimeSearchResults query={query} />
      ) : (
        <>
          <ContinueWatching />
          <HomeTitles />
          <AnimeBrowser />
        </>
      )}
    </div>
  );
}
