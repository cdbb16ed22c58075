import { setAutoSkip, useAutoSkip } from '../player/autoSkipSetting.ts';
import { SettingsPanel } from './SettingsPanel.tsx';

/** How the player treats an episode's opening and ending. */
export function PlaybackPanel() {
  const autoSkip = useAutoSkip();
  return (
    <SettingsPanel title="Pemutar">
      <label className="settings-toggle">
        <input
          type="checkbox"
          role="switch"
          checked={autoSkip}
          onChange={(event) => setAutoSkip(event.currentTarget.checked)}
        />
        Lewati intro dan ending otomatis
      </label>
      <p className="settings-note">
        Kalau mati, tombol Lewati muncul selama intro, ending, atau rekap (tombol S).
      </p>
    </SettingsPanel>
  );
}
