import { useMemo, useRef, useState } from 'react';
import { Link } from 'react-router';
import { ArrowUpDown, Check, Download } from 'lucide-react';
import type { LinkRef } from '../../engine/shared/index.ts';
import { EpisodeMarkDialog } from './EpisodeMarkDialog.tsx';
import {
  LIST_KINDS,
  ascendingItems,
  gridPages,
  pageLabel,
  shownPageIndex,
  type GridDownloads,
  type ListKind,
} from './episodeGrid.ts';

interface EpisodeGridProps {
  /** In source order, newest first. */
  items: readonly LinkRef[];
  /** Ids marked as watched (or read). */
  marked: ReadonlySet<string>;
  currentId?: string | null;
  kind?: ListKind;
  /** Download marks and the menu's download entries; none leaves them out. */
  downloads?: GridDownloads;
}

/**
 * A series' episodes (or a manga's chapters) as numbered links, one page of at most 50 at a
 * time, with the user's marks; a right click or long press opens the marking menu.
 */
export function EpisodeGrid({
  items,
  marked,
  currentId = null,
  kind = 'episode',
  downloads,
}: EpisodeGridProps) {
  const rules = LIST_KINDS[kind];
  const [newestFirst, setNewestFirst] = useState(true);
  const [chosenPage, setChosenPage] = useState<number | null>(null);
  const [menuItem, setMenuItem] = useState<LinkRef | null>(null);
  const menuOpener = useRef<HTMLElement | null>(null);

  const ascending = useMemo(() => ascendingItems(items, rules.numberOf), [items, rules]);
  const pages = useMemo(() => gridPages(ascending), [ascending]);
  const shown = shownPageIndex(pages, chosenPage, currentId);
  const page = pages[shown] ?? [];
  const visible = newestFirst ? [...page].reverse() : page;

  return (
    <div className="episode-grid">
      <div className="episode-grid-bar">
        {pages.length > 1 ? (
          <div className="episode-grid-pages" role="group" aria-label={`Halaman ${rules.unit}`}>
            {pages.map((pageItems, index) => (
              <button
                key={index}
                type="button"
                className="chip"
                aria-pressed={index === shown}
                onClick={() => setChosenPage(index)}
              >
                {pageLabel(pageItems, index, rules.numberOf)}
              </button>
            ))}
          </div>
        ) : null}
        <button
          type="button"
          className="btn btn-sm btn-ghost episode-grid-order"
          onClick={() => setNewestFirst((flag) => !flag)}
        >
          <ArrowUpDown size={16} aria-hidden="true" />
          {newestFirst ? 'Terbaru dulu' : 'Terlama dulu'}
        </button>
      </div>
      <ul className="episode-grid-items">
        {visible.map((item) => {
          const isMarked = marked.has(item.id);
          const isCurrent = item.id === currentId;
          const state = isCurrent ? 'is-current' : isMarked ? 'is-marked' : '';
          return (
            <li key={item.id}>
              <Link
                to={rules.path(item.id)}
                className={`episode-cell ${state}`}
                title={item.title}
                aria-label={isMarked ? `${item.title}, sudah ${rules.done}` : item.title}
                aria-current={isCurrent ? 'page' : undefined}
                onContextMenu={(event) => {
                  event.preventDefault();
                  menuOpener.current = event.currentTarget;
                  setMenuItem(item);
                }}
              >
                <span className="episode-cell-label">{rules.labelOf(item.title)}</span>
                {isMarked && !isCurrent ? (
                  <Check
                    className="episode-cell-check"
                    size={12}
                    strokeWidth={3}
                    aria-hidden="true"
                  />
                ) : null}
                {downloads?.done.has(item.id) ? (
                  <Download
                    className="episode-cell-download"
                    size={11}
                    strokeWidth={3}
                    aria-label="Sudah diunduh"
                  />
                ) : null}
              </Link>
            </li>
          );
        })}
      </ul>
      <p className="episode-grid-hint">
        Tahan (atau klik kanan) {rules.unit} untuk menandai sudah {rules.done}.
      </p>
      {downloads?.message ? <p className="episode-grid-hint">{downloads.message}</p> : null}
      {menuItem ? (
        <EpisodeMarkDialog
          item={menuItem}
          upTo={ascending.slice(0, ascending.findIndex((entry) => entry.id === menuItem.id) + 1)}
          marked={marked.has(menuItem.id)}
          kind={kind}
          downloads={downloads}
          onClose={() => {
            setMenuItem(null);
            menuOpener.current?.focus();
          }}
        />
      ) : null}
    </div>
  );
}
