import { useState } from 'react';
import { Download, Trash2 } from 'lucide-react';
import {
  discardRejectedLibrary,
  saveRejectedLibrary,
  useRejectedLibrary,
} from '../../library/index.ts';
import { MessageLine } from './MessageLine.tsx';
import { SettingsPanel } from './SettingsPanel.tsx';
import { useFileAction } from './useFileAction.ts';

/**
 * Offers the library that an earlier start could not read, kept aside, as a file. The copy can be
 * dropped only once it has been saved.
 */
export function RejectedLibraryPanel() {
  const held = useRejectedLibrary();
  const { busy, message, run } = useFileAction();
  const [saved, setSaved] = useState(false);
  if (!held) return null;

  const save = async () => {
    if ((await run(saveRejectedLibrary)).kind === 'exported') setSaved(true);
  };

  return (
    <SettingsPanel title="Data lama tidak terbaca">
      <p className="settings-text">
        Riwayat dan favorit yang tersimpan sebelumnya tidak bisa dibaca oleh versi ini, jadi Sorvani
        mulai dengan data kosong. Salinannya masih disimpan. Simpan sebagai file supaya tidak
        hilang, lalu impor file itu di versi Sorvani yang bisa membacanya.
      </p>
      <div className="settings-actions">
        <button
          type="button"
          className="btn btn-secondary"
          disabled={busy}
          onClick={() => void save()}
        >
          <Download size={18} aria-hidden="true" />
          Simpan sebagai file
        </button>
        {saved ? (
          <button
            type="button"
            className="btn btn-danger"
            disabled={busy}
            onClick={discardRejectedLibrary}
          >
            <Trash2 size={18} aria-hidden="true" />
            Hapus salinan
          </button>
        ) : null}
      </div>
      <MessageLine message={message} />
    </SettingsPanel>
  );
}
