import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { mangaListQuery } from '../../engine/queries.ts';
import { PagedPosterGrid, ScreenSection } from '../components/index.ts';
import { MangaCard } from './MangaCard.tsx';

/** The catalogue's kinds, in the order of their chips. */
export const MANGA_KINDS = [
  { kind: 'latest', label: 'Terbaru' },
  { kind: 'popular', label: 'Populer' },
  { kind: 'manhwa', label: 'Manhwa' },
  { kind: 'manhua', label: 'Manhua' },
] as const;

type MangaKind = (typeof MANGA_KINDS)[number]['kind'];

/** The catalogue by kind, a page at a time. Kind and page last only while the screen is shown. */
export function MangaBrowser() {
  const [kind, setKind] = useState<MangaKind>('latest');
  const [page, setPage] = useState(1);
  const list = useQuery(mangaListQuery(kind, page));
  const choose = (next: MangaKind) => {
    setKind(next);
    setPage(1);
  };
  return (
    <ScreenSection title="Jelajahi" className="manga-browser">
      <div role="group" aria-label="Daftar komik" className="scroll-row manga-browser-kinds">
        {MANGA_KINDS.map((entry) => (
          <button
            key={entry.kind}
            type="button"
            className="chip"
            aria-pressed={entry.kind === kind}
            onClick={() => choose(entry.kind)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <PagedPosterGrid
        query={list}
        page={page}
        onPageChange={setPage}
        renderItem={(manga) => <MangaCard manga={manga} />}
        emptyTitle="Tidak ada komik yang ditemukan."
      />
    </ScreenSection>
  );
}
