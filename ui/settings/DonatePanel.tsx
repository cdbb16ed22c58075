import { Heart } from 'lucide-react';
import { openUrl } from '../../bridge/opener.ts';
import { donateUrl } from '../../engine/registry.ts';
import { SettingsPanel } from './SettingsPanel.tsx';

/** The donation link, while the published source list provides one. */
export function DonatePanel() {
  const url = donateUrl();
  if (!url) return null;
  return (
    <SettingsPanel title="Dukung Sorvani">
      <p className="settings-text">
        Sorvani gratis dan tanpa iklan. Kalau terbantu, kamu bisa traktir lewat Saweria (QRIS,
        GoPay, OVO, DANA).
      </p>
      <div className="settings-actions">
        <button
          type="button"
          className="btn btn-primary"
          onClick={() => void openUrl(url).catch(() => undefined)}
        >
          <Heart size={18} aria-hidden="true" />
          Traktir di Saweria
        </button>
      </div>
    </SettingsPanel>
  );
}
