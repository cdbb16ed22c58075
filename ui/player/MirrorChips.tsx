import { parseUrl } from '../../engine/url.ts';

/** The host name of a player address without a leading "www" label. */
function hostLabel(address: string): string {
  const host = parseUrl(address)?.hostname ?? address;
  return host.replace(/^www\./i, '');
}

/**
 * The chip labels of player addresses: each its host name, and a host that recurs numbered from
 * its second address on ("filedon.co", "filedon.co 2"), so that no two chips read alike.
 */
export function mirrorLabels(addresses: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return addresses.map((address) => {
    const label = hostLabel(address);
    const count = (seen.get(label) ?? 0) + 1;
    seen.set(label, count);
    return count === 1 ? label : `${label} ${count}`;
  });
}

interface MirrorChipsProps {
  addresses: readonly string[];
  selected: number | null;
  onChoose: (index: number) => void;
}

/** One chip per player address, named by its host. */
export function MirrorChips({ addresses, selected, onChoose }: MirrorChipsProps) {
  const labels = mirrorLabels(addresses);
  return (
    <>
      {addresses.map((address, index) => (
        <button
          key={`${index}-${address}`}
          type="button"
          className="chip"
          aria-pressed={index === selected}
          title={address}
          onClick={() => onChoose(index)}
        >
          {labels[index]}
        </button>
      ))}
    </>
  );
}
