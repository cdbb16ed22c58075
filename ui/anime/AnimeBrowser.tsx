import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { animeListQuery, genresQuery, type AnimeBrowseKind } from '../../engine/queries.ts';
import {
  AnimeCard,
  GenreChips,
  PagedPosterGrid,
  ScreenDrawn,
  ScreenSection,
} from '../components/index.ts';

const STATUSES: readonly { status: AnimeBrowseKind; label: string }[] = [
  { status: 'ongoing', label: 'Sedang tayang' },
  { status: 'complete', label: 'Tamat' },
  { status: 'movie', label: 'Movie' },
];

/** Genre links, then the running, finished or movie list a page at a time. */
export function AnimeBrowser() {
  const [status, setStatus] = useState<AnimeBrowseKind>('ongoing');
  const [page, setPage] = useState(1);
  const genres = useQuery(genresQuery);
  const list = useQuery(animeListQuery(status, page));
  return (
    <ScreenSection title="Jelajahi">
      {genres.data ? (
        <div className="browser-genres">
          <GenreChips genres={genres.data} layout="scroll-row" />
        </div>
      ) : null}
      <div role="group" aria-label="Status anime" className="browser-status">
        {STATUSES.map((choice) => (
          <button
            key={choice.status}
            type="button"
            className="chip"
            aria-pressed={choice.status === status}
            onClick={() => {
              setStatus(choice.status);
              setPage(1);
            }}
          >
            {choice.label}
          </button>
        ))}
      </div>
      <PagedPosterGrid
        query={list}
        page={page}
        onPageChange={setPage}
        renderItem={(anime) => <AnimeCard anime={anime} />}
      />
      {list.data ? <ScreenDrawn screen="home.browser" arrivedAt={list.dataUpdatedAt} /> : null}
    </ScreenSection>
  );
}
