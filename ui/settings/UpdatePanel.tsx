import { useQuery } from '@tanstack/react-query';
import { RefreshCw } from 'lucide-react';
import { INSTALLED_VERSION } from '../../services/updateChecker.ts';
import { updateQuery } from '../../services/updateQuery.ts';
import { UpdateButton } from '../components/UpdateButton.tsx';
import { SettingsPanel } from './SettingsPanel.tsx';

/** The installed version and the run's update check, which the user can run again. */
export function UpdatePanel() {
  const query = useQuery(updateQuery);
  const checking = query.isFetching;

  let result = null;
  if (!checking && query.status === 'error') {
    result = (
      <p className="settings-result is-error">
        Tidak bisa mengecek pembaruan. Periksa koneksi internet.
      </p>
    );
  } else if (!checking && query.status === 'success' && query.data) {
    result = (
      <div className="settings-update">
        <p className="settings-result">Versi {query.data.version} tersedia.</p>
        <UpdateButton update={query.data} />
      </div>
    );
  } else if (!checking && query.status === 'success') {
    result = <p className="settings-result is-success">Sudah versi terbaru.</p>;
  }

  return (
    <SettingsPanel title="Pembaruan">
      <p className="settings-text">Versi terpasang: {INSTALLED_VERSION}</p>
      <div aria-live="polite" className="settings-update-region">
        <button
          type="button"
          className="btn btn-secondary"
          disabled={checking}
          onClick={() => void query.refetch()}
        >
          <RefreshCw size={18} aria-hidden="true" />
          {checking ? 'Mengecek…' : 'Cek pembaruan'}
        </button>
        {result}
      </div>
    </SettingsPanel>
  );
}
