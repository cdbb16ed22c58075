import { useSearchParams } from 'react-router';

export type Kind = 'anime' | 'komik';

const KINDS: readonly { kind: Kind; label: string }[] = [
  { kind: 'anime', label: 'Anime' },
  { kind: 'komik', label: 'Komik' },
];

/**
 * The kind chosen by the address's `tab` parameter ("komik" means komik, anything else anime),
 * and the operation that chooses another: komik sets the query string to `tab=komik`, anime
 * removes the query string; both replace the history entry.
 */
export function useKindTab(): [Kind, (kind: Kind) => void] {
  const [params, setParams] = useSearchParams();
  const kind: Kind = params.get('tab') === 'komik' ? 'komik' : 'anime';
  const choose = (next: Kind) => {
    setParams(next === 'komik' ? { tab: 'komik' } : {}, { replace: true });
  };
  return [kind, choose];
}

interface KindTabsProps {
  value: Kind;
  onChange: (kind: Kind) => void;
  /** Numbers shown beside each label; none at 0. */
  badges?: Partial<Record<Kind, number>>;
}

/** The Anime/Komik switch of the library screens. */
export function KindTabs({ value, onChange, badges }: KindTabsProps) {
  return (
    <div role="group" aria-label="Jenis" className="kind-tabs">
      {KINDS.map(({ kind, label }) => {
        const badge = badges?.[kind];
        return (
          <button
            key={kind}
            type="button"
            className="chip"
            aria-pressed={kind === value}
            onClick={() => onChange(kind)}
          >
            {label}
            {badge ? <span className="kind-tabs-badge">{badge}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
