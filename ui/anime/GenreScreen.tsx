import { useQuery } from '@tanstack/react-query';
import { useParams, useSearchParams } from 'react-router';
import { genrePageQuery, genresQuery } from '../../engine/queries.ts';
import { AnimeCard, PagedPosterGrid, pageFromParam } from '../components/index.ts';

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
