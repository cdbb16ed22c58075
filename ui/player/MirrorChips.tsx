import { parseUrl } from '../../engine/url.ts';

/** The host name of a player address without a leading "www" label. */
export function mirrorLabel(address: string): string {
  const host = parseUrl(address)?.hostname ?? address;
  return host.replace(/^www\./i, '');
}

interface MirrorChipsProps {
  addresses: readonly string[];
  selected: number | null;
  onChoose: (index: number) => void;
}

/** One chip per player address, named by its host. */
export function MirrorChips({ addresses, selected, onChoose }: MirrorChipsProps) {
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
          {mirrorLabel(address)}
        </button>
      ))}
    </>
  );
}
