import { useState } from 'react';
import { Link } from 'react-router';
import { Download as DownloadIcon, FolderOpen } from 'lucide-react';
import { openDownloadFolder, type Download, type DownloadList } from '../../bridge/index.ts';
import { useDownloads } from '../../services/downloads.ts';
import {
  EmptyState,
  ErrorNotice,
  KindTabs,
  QueryStates,
  useKindTab,
  type Kind,
} from '../components/index.ts';
import { DownloadRow } from './DownloadRow.tsx';

const KIND_OF_TAB: Record<Kind, Download['kind']> = { anime: 'episode', komik: 'chapter' };

/** The downloads, episodes and chapters apart, with their progress and actions. */
export function DownloadsScreen() {
  const downloads = useDownloads();
  const [kind, chooseKind] = useKindTab();
  const [folderError, setFolderError] = useState<string | null>(null);
  const openFolder = () => {
    setFolderError(null);
    openDownloadFolder().catch((error: unknown) =>
      setFolderError(error instanceof Error ? error.message : String(error)),
    );
  };
  return (
    <>
      <header className="library-header">
        <h1 className="page-title">Unduhan</h1>
        <button type="button" className="btn btn-sm btn-secondary" onClick={openFolder}>
          <FolderOpen size={16} aria-hidden="true" /> Buka folder
        </button>
      </header>
      {folderError ? <ErrorNotice message={folderError} spacing={16} /> : null}
      <KindTabs value={kind} onChange={chooseKind} />
      <QueryStates query={downloads} skeleton={<div className="history-list" />}>
        {(list) => <DownloadItems list={list} kind={KIND_OF_TAB[kind]} />}
      </QueryStates>
    </>
  );
}

function DownloadItems({ list, kind }: { list: DownloadList; kind: Download['kind'] }) {
  const items = list.items.filter((item) => item.kind === kind);
  if (items.length === 0) {
    return (
      <EmptyState
        icon={DownloadIcon}
        title="Belum ada unduhan."
        body={
          <>
            Unduh episode dari halaman tontonnya atau chapter dari halaman komiknya:{' '}
            <Link to="/" className="empty-state-link">
              jelajahi anime
            </Link>{' '}
            atau{' '}
            <Link to="/manga" className="empty-state-link">
              jelajahi komik
            </Link>
            .
          </>
        }
      />
    );
  }
  return (
    <ul className="history-list" aria-label="Daftar unduhan">
      {items.map((item) => (
        <DownloadRow key={item.id} item={item} />
      ))}
    </ul>
  );
}
