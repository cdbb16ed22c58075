interface InlineConfirmProps {
  /** The group's accessible name. */
  label: string;
  question: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A question asked in the page, in place of the action that raised it, with its two answers. */
export function InlineConfirm({
  label,
  question,
  confirmLabel,
  onConfirm,
  onCancel,
}: InlineConfirmProps) {
  return (
    <div className="history-confirm" role="group" aria-label={label}>
      <span className="history-confirm-question">{question}</span>
      <button type="button" className="btn btn-sm btn-danger" onClick={onConfirm}>
        {confirmLabel}
      </button>
      <button type="button" className="btn btn-sm btn-ghost" autoFocus onClick={onCancel}>
        Batal
      </button>
    </div>
  );
}
