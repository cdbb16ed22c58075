import { useEffect, useRef, type MouseEvent } from 'react';
import type { LinkRef } from '../../engine/shared/index.ts';
import { LIST_KINDS, type GridDownloads, type ListKind } from './episodeGrid.ts';

interface EpisodeMarkDialogProps {
  item: LinkRef;
  /** The items from the oldest up to and including `item`. */
  upTo: readonly LinkRef[];
  marked: boolean;
  kind: ListKind;
  downloads?: GridDownloads;
  /** Runs once the dialog has closed: by its buttons, its backdrop or Escape. */
  onClose: () => void;
}

/**
 * The menu's download entries: this item, unless it has a download already, and every item up to
 * it that has none.
 */
function DownloadEntries({
  item,
  upTo,
  kind,
  downloads,
  close,
}: {
  item: LinkRef;
  upTo: readonly LinkRef[];
  kind: ListKind;
  downloads: GridDownloads;
  close: () => void;
}) {
  const { unit } = LIST_KINDS[kind];
  const missing = upTo.filter((entry) => !downloads.known.has(entry.id));
  const startAndClose = (items: readonly LinkRef[]) => {
    downloads.start(items);
    close();
  };
  return (
    <>
      {downloads.known.has(item.id) ? null : (
        <button type="button" onClick={() => startAndClose([item])}>
          Unduh {unit} ini
        </button>
      )}
      {missing.length > 1 ? (
        <button type="button" onClick={() => startAndClose(missing)}>
          Unduh sampai sini ({missing.length} {unit})
        </button>
      ) : null}
    </>
  );
}

/** The menu of one grid item: mark it (or every item up to it) as watched or read, or not. */
export function EpisodeMarkDialog({
  item,
  upTo,
  marked,
  kind,
  downloads,
  onClose,
}: EpisodeMarkDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const { unit, done, mark } = LIST_KINDS[kind];

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
  }, []);

  const close = () => dialog.current?.close();

  const markAndClose = (ids: readonly string[], flag: boolean) => {
    mark(ids, flag);
    close();
  };

  // A click on the backdrop lands on the dialog element itself, outside its box.
  const closeOnBackdrop = (event: MouseEvent<HTMLDialogElement>) => {
    if (event.target !== event.currentTarget) return;
    const box = event.currentTarget.getBoundingClientRect();
    const inside =
      event.clientX >= box.left &&
      event.clientX <= box.right &&
      event.clientY >= box.top &&
      event.clientY <= box.bottom;
    if (!inside) close();
  };

  return (
    <dialog
      ref={dialog}
      className="mark-dialog"
      aria-label={`Menu ${item.title}`}
      onClick={closeOnBackdrop}
      onClose={onClose}
    >
      <p className="mark-dialog-title">{item.title}</p>
      <button type="button" onClick={() => markAndClose([item.id], !marked)}>
        {marked ? `Tandai belum ${done}` : `Tandai sudah ${done}`}
      </button>
      {upTo.length > 1 ? (
        <button
          type="button"
          onClick={() =>
            markAndClose(
              upTo.map((entry) => entry.id),
              true,
            )
          }
        >
          Tandai sudah {done} sampai {unit} ini ({upTo.length} {unit})
        </button>
      ) : null}
      {downloads ? (
        <DownloadEntries item={item} upTo={upTo} kind={kind} downloads={downloads} close={close} />
      ) : null}
      <button type="button" className="mark-dialog-cancel" onClick={close}>
        Batal
      </button>
    </dialog>
  );
}
