import { useEffect, useRef, useState, type ReactNode } from 'react';
import { BookOpen } from 'lucide-react';
import type { PageFit, ReaderLayout, ReaderMode, ReadingDirection } from '../../library/index.ts';
import { isPaged } from './pagedLayout.ts';

const MODES: readonly [ReaderMode, string][] = [
  ['strip', 'Gulir'],
  ['paged', 'Per halaman'],
  ['spread', 'Dua halaman'],
];
const DIRECTIONS: readonly [ReadingDirection, string][] = [
  ['rtl', 'Kanan ke kiri'],
  ['ltr', 'Kiri ke kanan'],
];
const FITS: readonly [PageFit, string][] = [
  ['width', 'Lebar'],
  ['height', 'Tinggi'],
];

interface ChoiceProps<T extends string> {
  label: string;
  choices: readonly [T, string][];
  value: T;
  onChoose: (value: T) => void;
}

function Choice<T extends string>({ label, choices, value, onChoose }: ChoiceProps<T>) {
  return (
    <Row label={label}>
      <div className="reader-layout-chips" role="group" aria-label={label}>
        {choices.map(([choice, text]) => (
          <button
            key={choice}
            type="button"
            className="chip"
            aria-pressed={choice === value}
            onClick={() => onChoose(choice)}
          >
            {text}
          </button>
        ))}
      </div>
    </Row>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="reader-layout-row">
      <span className="reader-layout-label" aria-hidden="true">
        {label}
      </span>
      {children}
    </div>
  );
}

interface ReaderLayoutPanelProps {
  layout: ReaderLayout;
  onChange: (layout: ReaderLayout) => void;
}

/**
 * The reader's "Tampilan baca" button and the small panel it opens: the mode, and for the paged
 * modes the direction, the fit and (two pages) the shift. Escape or a press outside closes it.
 */
export function ReaderLayoutPanel({ layout, onChange }: ReaderLayoutPanelProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !box.current?.contains(event.target)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    window.addEventListener('pointerdown', outside);
    window.addEventListener('keydown', escape);
    return () => {
      window.removeEventListener('pointerdown', outside);
      window.removeEventListener('keydown', escape);
    };
  }, [open]);
  const paged = isPaged(layout.mode);
  return (
    <div ref={box} className="reader-layout">
      <button
        type="button"
        className="btn btn-sm btn-ghost"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <BookOpen size={16} aria-hidden="true" />
        Tampilan baca
      </button>
      {open ? (
        <div className="panel reader-layout-panel" role="dialog" aria-label="Tampilan baca">
          <Choice
            label="Mode"
            choices={MODES}
            value={layout.mode}
            onChoose={(mode) => onChange({ ...layout, mode })}
          />
          {paged ? (
            <Choice
              label="Arah"
              choices={DIRECTIONS}
              value={layout.direction}
              onChoose={(direction) => onChange({ ...layout, direction })}
            />
          ) : null}
          {layout.mode === 'spread' ? (
            <div className="reader-layout-row">
              <button
                type="button"
                className="chip"
                aria-pressed={layout.shift}
                onClick={() => onChange({ ...layout, shift: !layout.shift })}
              >
                Geser satu halaman
              </button>
            </div>
          ) : null}
          {paged ? (
            <Choice
              label="Sesuaikan"
              choices={FITS}
              value={layout.fit}
              onChoose={(fit) => onChange({ ...layout, fit })}
            />
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
