import { useSearchParams } from 'react-router';
import { SearchForm } from '../components/index.ts';
import { ContinueReadingList } from './ContinueReadingList.tsx';
import { MangaBrowser } from './MangaBrowser.tsx';
import { MangaSearchResults } from './MangaSearchResults.tsx';

/** The manga side's home: search, the titles being read, and the catalogue. */
export function MangaHomeScreen() {
  const [params, setParams] = useSearchParams();
  const query = (params.get('q') ?? '').trim();
  const search = (text: string) => setParams(text === '' ? {} : { q: text });
  return (
    <div className="manga-home">
      <header className="screen-header">
        <h1 className="page-title">Komik</h1>
        <p className="screen-lead">Manga, manhwa, dan manhua bahasa Indonesia dari Komiku.</p>
        <SearchForm
          query={query}
          onSearch={search}
          label="Cari judul komik"
          placeholder="Cari komik, mis. One Piece"
        />
      </header>
      {query !== '' ? (
        <MangaSearchResults query={query} onClose={() => setParams({})} />
      ) : (
        <>
          <ContinueReadingList />
          <MangaBrowser />
        </>
      )}
    </div>
  );
}
