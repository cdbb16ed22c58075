import { useState } from 'react';
import { FolderInput, FolderOpen } from 'lucide-react';
import { chooseDownloadFolder, openDownloadFolder } from '../../bridge/index.ts';
import { downloadsQuery, useDownloads } from '../../services/downloads.ts';
import { useQueryClient } from '@tanstack/react-query';
import { sizeText } from '../downloads/downloadText.ts';
import { MessageLine } from './MessageLine.tsx';
import { SettingsPanel } from './SettingsPanel.tsx';

/** Where downloads go, how much room they take, and the ways to another folder or to the files. */
export function DownloadsPanel() {
  const client = useQueryClient();
  const { data } = useDownloads();
  const [error, setError] = useState<string | null>(null);
  const run = (action: () => Promise<unknown>) => {
    setError(null);
    action()
      .then(() => client.invalidateQueries({ queryKey: downloadsQuery.queryKey }))
      .catch((failure: unknown) =>
        setError(failure instanceof Error ? failure.message : String(failure)),
      );
  };
  return (
    <SettingsPanel title="Unduhan">
      <p className="settings-text settings-folder">{data ? data.folder : '…'}</p>
      <p className="settings-text">Terpakai: {data ? sizeText(data.usedBytes) : '…'}</p>
      <div className="settings-actions">
        <button
          type="button"
          className="btn btn-secondary"
          onClick={() => run(chooseDownloadFolder)}
        >
          <FolderInput size={18} aria-hidden="true" />
          Ganti folder
        </button>
        <button type="button" className="btn btn-secondary" onClick={() => run(openDownloadFolder)}>
          <FolderOpen size={18} aria-hidden="true" />
          Buka folder
        </button>
      </div>
      <p className="settings-note">File yang sudah diunduh tetap di folder lamanya.</p>
      <MessageLine message={error ? { kind: 'error', text: error } : null} />
    </SettingsPanel>
  );
}
