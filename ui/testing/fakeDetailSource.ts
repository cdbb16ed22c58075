import type { MangaDetail } from '../../engine/komiku/index.ts';
import { ApiError } from '../../engine/apiError.ts';
import { detail } from '../anime/testSupport.ts';

/**
 * The sites as the watcher tests see them: how many episodes or chapters each title's page lists
 * now, manga under "manga:{id}". A title without a count answers as a page that cannot be read. Every read is counted.
 */
export function fakeDetailSource() {
  const listed = new Map<string, number>();
  const reads: string[] = [];
  const read = (id: string): number => {
    reads.push(id);
    const count = listed.get(id);
    if (count === undefined) throw new ApiError('Halaman tidak dapat dibuka.');
    return count;
  };
  return {
    listed,
    reads,
    anime: async (id: string) => detail(id, { newest: read(id) }),
    manga: async (id: string): Promise<MangaDetail> => {
      const count = read(`manga:${id}`);
      return {
        id,
        title: `Manga ${id}`,
        altTitle: null,
        posterUrl: null,
        type: null,
        author: null,
        status: null,
        readingDirection: null,
        genres: [],
        synopsis: null,
        chapters: Array.from({ length: count }, (_, i) => ({
          id: `${id}-chapter-${count - i}`,
          title: `Chapter ${count - i}`,
          date: null,
        })),
      };
    },
  };
}
