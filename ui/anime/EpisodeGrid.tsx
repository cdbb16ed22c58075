import { useMemo, useState, type MouseEvent } from 'react';
import { Link } from 'react-router';
import { ArrowDownUp, Check } from 'lucide-react';
import { EpisodeMarkDialog } from './EpisodeMarkDialog.tsx';
import {
  LIST_KINDS,
  ascendingItems,
  pageLabel,
  pagesOf,
  type ListItem,
  type ListKind,
} from './listKinds.ts';

interface EpisodeGridProps {
  /** In source order, newest first. */
  items: readonly ListItem[];
  /** Ids marked as watched or read. */
  marked: ReadonlySet<string>;
  currentId: string | null;
  kind?: ListKind;
}

/** A paged grid of episode or chapter numbers with the user's marks. */
export function EpisodeGrid({ items, marked, currentId, kind = 'episode' }: EpisodeGridProps) {
  const [newestFirst, setNewestFirst] = useState(true);
  const [chosenPage, setChosenPage] = useState<number | null>(null);
  const [menuItem, setMenuItem] = useState<ListItem | null>(null);
  const rules = LIST_KINDS[kind];

  const ascending = useMemo(() => ascendingItems(items, kind), [items, kind]);
  const pages = useMemo(() => pagesOf(ascending), [ascending]);
  const currentPage = pages.findIndex((page) => page.some((item) => item.id === currentId));
  const shown = chosenPage ?? (currentPage >= 0 ? currentPage : pages.length - 1);
  const shownItems = pages[shown] ?? [];
  const visible = newestFirst ? shownItems.toReversed() : shownItems;

  const openMenu = (event: MouseEvent, item: ListItem) => {
    event.preventDefault();
    setMenuItem(item);
  };

  return (
    <div className="episode-grid">
      <div className="episode-grid-bar">
        {pages.length > 1
          ? pages.map((page, index) => (
              <button
                key={page[0].id}
                type="button"
                className="chip episode-grid-page"
                aria-pressed={index === shown}
                onClick={() => setChosenPage(index)}
              >
                {pageLabel(page, index, kind)}
              </button>
            ))
          : null}
        <button
          type="button"
          className="btn btn-sm btn-ghost episode-grid-order"
          onClick={() => setNewestFirst(!newestFirst)}
        >
          <ArrowDownUp size={16} aria-hidden="true" />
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
                onContextMenu={(event) => openMenu(event, item)}
              >
                <span className="episode-cell-label">{rules.labelOf(item.title)}</span>
                {isMarked && !isCurrent ? (
                  <Check size={12} strokeWidth={3} className="episode-cell-check" aria-hidden />
                ) : null}
              </Link>
            </li>
          );
        })}
      </ul>
      <p className="episode-grid-hint">
        {`Tahan (atau klik kanan) ${rules.unit} untuk menandai sudah ${rules.done}.`}
      </p>
      {menuItem ? (
        <EpisodeMarkDialog
          item={menuItem}
          upTo={ascending.slice(0, ascending.indexOf(menuItem) + 1)}
          marked={marked.has(menuItem.id)}
          kind={kind}
          onClose={() => setMenuItem(null)}
        />
      ) : null}
    </div>
  );
}
