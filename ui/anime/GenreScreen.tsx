import { useQuery } from '@tanstack/react-query';
import { useParams, useSearchParams } from 'react-router';
import { genrePageQuery, genresQuery } from '../../engine/queries.ts';
import { AnimeCard, PagedPosterGrid } from '../components/index.ts';

/** The page an address's `page` parameter names: a whole number from 1; anything else is 1. */
export function pageFromParam(value: string | null): number {
  if (value === null || !/^\d+$/.test(value.trim())) return 1;
  return Math.max(1, Number(value));
}

/** The titles of one genre, a page at a time; the page lives in the address. */
export function GenreScreen() {
  const { genreId = '' } = useParams();
  const [params, setParams] = useSearchParams();
  const page = pageFromParam(params.get('page'));
  const genres = useQuery(genresQuery);
  const list = useQuery(genrePageQuery(genreId, page));
  const title = genres.data?.find((genre) => genre.id === genreId)?.title ?? genreId;
  return (
    <>
      <h1 className="page-title">
        <span className="genre-title-prefix">Genre</span> {title}
      </h1>
      <PagedPosterGrid
        query={list}
        page={page}
        onPageChange={(next) => setParams(next >= 2 ? { page: String(next) } : {})}
        renderItem={(anime) => <AnimeCard anime={anime} />}
      />
    </>
  );
}
