import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { ChevronLeft, ChevronRight, List } from 'lucide-react';
import type { ChapterRef } from '../../engine/komiku/index.ts';
import { mangaPath, readPath } from '../components/index.ts';

interface ChapterNavBarProps {
  previous: ChapterRef | null;
  next: ChapterRef | null;
  /** The manga, when known: the bar then links to its chapter list. */
  mangaId: string | null;
  /** The current chapter's download button, when its manga is known. */
  download?: ReactNode;
}

function NeighbourLink({ chapter, children }: { chapter: ChapterRef | null; children: ReactNode }) {
  if (!chapter) {
    return (
      <span className="btn btn-sm btn-ghost reader-nav-off" aria-hidden="true">
        {children}
      </span>
    );
  }
  return (
    <Link to={readPath(chapter.id)} className="btn btn-sm btn-ghost" title={chapter.title}>
      {children}
    </Link>
  );
}

/** The previous chapter, the chapter list, the download of this chapter and the next chapter. */
export function ChapterNavBar({ previous, next, mangaId, download }: ChapterNavBarProps) {
  return (
    <nav className="reader-nav" aria-label="Navigasi chapter">
      <NeighbourLink chapter={previous}>
        <ChevronLeft size={16} aria-hidden="true" />
        Sebelumnya
      </NeighbourLink>
      {mangaId ? (
        <Link
          to={mangaPath(mangaId)}
          className="btn btn-sm btn-ghost reader-nav-list"
          aria-label="Daftar chapter"
          title="Daftar chapter"
        >
          <List size={18} aria-hidden="true" />
        </Link>
      ) : null}
      {download}
      <NeighbourLink chapter={next}>
        Berikutnya
        <ChevronRight size={16} aria-hidden="true" />
      </NeighbourLink>
    </nav>
  );
}
