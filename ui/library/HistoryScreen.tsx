import { useState } from 'react';
import { Trash2 } from 'lucide-react';
import { clearHistory, clearReading, useLibrary } from '../../library/index.ts';
import { InlineConfirm, KindTabs, useKindTab, type Kind } from '../components/index.ts';
import { AnimeHistoryList, MangaHistoryList } from './HistoryLists.tsx';

const CLEAR: Record<Kind, () => void> = { anime: clearHistory, komik: clearReading };

/**
 * Clearing a whole list asks first, in the page: the confirmation belongs to the tab it was asked
 * on, so switching tabs drops it.
 */
function ClearAllAction({ kind, onDone }: { kind: Kind; onDone: () => void }) {
  return (
    <InlineConfirm
      label="Konfirmasi hapus riwayat"
      question={`Hapus semua riwayat ${kind}?`}
      confirmLabel="Hapus"
      onConfirm={() => {
        CLEAR[kind]();
        onDone();
      }}
      onCancel={onDone}
    />
  );
}

/** The anime watched and the manga read, with the way back into each and out of the list. */
export function HistoryScreen() {
  const [kind, chooseKind] = useKindTab();
  const [confirming, setConfirming] = useState<Kind | null>(null);
  const hasRows = useLibrary((library) =>
    kind === 'komik' ? library.reading.length > 0 : library.history.length > 0,
  );
  const switchKind = (next: Kind) => {
    setConfirming(null);
    chooseKind(next);
  };
  return (
    <>
      <header className="library-header">
        <h1 className="page-title">Riwayat</h1>
        {hasRows ? (
          confirming === kind ? (
            <ClearAllAction kind={kind} onDone={() => setConfirming(null)} />
          ) : (
            <button
              type="button"
              className="btn btn-sm btn-danger"
              onClick={() => setConfirming(kind)}
            >
              <Trash2 size={16} aria-hidden="true" /> Hapus semua
            </button>
          )
        ) : null}
      </header>
      <KindTabs value={kind} onChange={switchKind} />
      {kind === 'komik' ? <MangaHistoryList /> : <AnimeHistoryList />}
    </>
  );
}
