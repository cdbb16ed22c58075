import { Download, Upload } from 'lucide-react';
import {
  exportBackup,
  importBackup,
  useLibrary,
  type ExportBackupResult,
  type ImportBackupResult,
} from '../../library/index.ts';
import { MessageLine } from './MessageLine.tsx';
import { SettingsPanel } from './SettingsPanel.tsx';
import { useFileAction } from './useFileAction.ts';

const ACTIONS: {
  label: string;
  Icon: typeof Download;
  action: () => Promise<ExportBackupResult | ImportBackupResult>;
}[] = [
  { label: 'Ekspor backup', Icon: Download, action: exportBackup },
  { label: 'Impor backup', Icon: Upload, action: importBackup },
];

/** Export and import of the backup file, with the outcome of the last action below. */
export function BackupPanel() {
  const historyCount = useLibrary((library) => library.history.length);
  const favoriteCount = useLibrary((library) => library.favorites.length);
  const { busy, message, run } = useFileAction();

  return (
    <SettingsPanel title="Backup data">
      <p className="settings-text">
        Sorvani tidak memakai akun. Riwayat dan favorit hanya tersimpan di perangkat ini. Ekspor ke
        file untuk dipindahkan ke perangkat lain, lalu impor di sana.
      </p>
      <p className="settings-text">
        Saat ini: {historyCount} anime di riwayat, {favoriteCount} favorit.
      </p>
      <div className="settings-actions">
        {ACTIONS.map(({ label, Icon, action }) => (
          <button
            key={label}
            type="button"
            className="btn btn-secondary"
            disabled={busy}
            onClick={() => void run(action)}
          >
            <Icon size={18} aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>
      <p className="settings-note">
        Impor menggabungkan isi file dengan data yang sudah ada; tidak ada yang dihapus.
      </p>
      <MessageLine message={message} />
    </SettingsPanel>
  );
}
