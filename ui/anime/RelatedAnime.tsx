import { useQuery } from '@tanstack/react-query';
import { relatedAnimeQuery } from '../../engine/queries.ts';
import { AnimeCard, ScreenSection } from '../components/index.ts';

/** Other seasons and movies of a series; nothing at all while loading, on failure or when none. */
export function RelatedAnime({ title, animeId }: { title: string; animeId: string }) {
  const related = useQuery(relatedAnimeQuery({ id: animeId, title }));
  if (!related.data?.length) return null;
  return (
    <ScreenSection title="Anime terkait" className="related-anime">
      <div className="poster-grid related-anime-grid">
        {related.data.map((anime) => (
          <AnimeCard key={anime.id} anime={anime} />
        ))}
      </div>
    </ScreenSection>
  );
}
