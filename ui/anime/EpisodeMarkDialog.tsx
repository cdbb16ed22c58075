import { useEffect, useRef, type MouseEvent } from 'react';
import { LIST_KINDS, type ListItem, type ListKind } from './listKinds.ts';

interface EpisodeMarkDialogProps {
  item: ListItem;
  /** The ascending list from its start through `item`. */
  upTo: readonly ListItem[];
  marked: boolean;
  kind: ListKind;
  onClose: () => void;
}

/** Marks one item, or every item up to it, as watched or read. */
export function EpisodeMarkDialog({ item, upTo, marked, kind, onClose }: EpisodeMarkDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const { unit, done, mark } = LIST_KINDS[kind];

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
    return () => element?.close();
  }, []);

  const markAndClose = (ids: readonly string[], flag: boolean) => {
    mark(ids, flag);
    onClose();
  };
  // A click whose target is the dialog itself landed on the backdrop, outside its box.
  const onBackdrop = (event: MouseEvent<HTMLDialogElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  return (
    <dialog
      ref={dialog}
      className="mark-dialog"
      aria-label={`Menu ${item.title}`}
      onClose={onClose}
      onCancel={onClose}
      onClick={onBackdrop}
    >
      <div className="mark-dialog-box">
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
            {`Tandai sudah ${done} sampai ${unit} ini (${upTo.length} ${unit})`}
          </button>
        ) : null}
        <button type="button" className="mark-dialog-cancel" onClick={onClose}>
          Batal
        </button>
      </div>
    </dialog>
  );
}
