import { useState } from 'react';
import { isMobileHost } from '../../services/platform.ts';
import type { AvailableUpdate } from '../../services/updateChecker.ts';

type InstallState = 'idle' | 'busy' | 'error' | 'finish-on-desktop';

/** Said when the package waits in the desktop's installer: the user finishes there. */
const FINISH_ON_DESKTOP_TEXT =
  'Paket pembaruan sudah dibuka di pemasang aplikasi sistem. Selesaikan pemasangannya di sana, lalu buka ulang Sorvani.';

/**
 * Installs `update` when pressed; a failure, or what is left for the user to do, shows beside
 * the button, and pressing retries.
 */
export function UpdateButton({ update }: { update: AvailableUpdate }) {
  const [state, setState] = useState<InstallState>('idle');

  const install = async () => {
    setState('busy');
    try {
      const result = await update.install();
      setState(result === 'finish-on-desktop' ? 'finish-on-desktop' : 'idle');
    } catch {
      setState('error');
    }
  };

  const idleLabel = isMobileHost() ? 'Unduh APK' : 'Perbarui';
  return (
    <span className="update-action">
      <button
        type="button"
        className="btn btn-sm btn-primary"
        disabled={state === 'busy'}
        onClick={() => void install()}
      >
        {state === 'busy' ? 'Memasang…' : idleLabel}
      </button>
      {state === 'error' ? (
        <span role="alert" className="update-failed">
          Gagal memperbarui. Coba lagi.
        </span>
      ) : null}
      {state === 'finish-on-desktop' ? (
        <span role="status" className="update-note">
          {FINISH_ON_DESKTOP_TEXT}
        </span>
      ) : null}
    </span>
  );
}
