import { useState } from 'react';
import { isMobileHost } from './platform.ts';
import type { AvailableUpdate } from './updateChecker.ts';

type InstallState = 'idle' | 'busy' | 'error';

/** Installs `update` when pressed; a failure shows beside the button, and pressing retries. */
export function UpdateButton({ update }: { update: AvailableUpdate }) {
  const [state, setState] = useState<InstallState>('idle');

  const install = async () => {
    setState('busy');
    try {
      await update.install();
      setState('idle');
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
    </span>
  );
}
