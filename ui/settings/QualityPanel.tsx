import { useId, useRef, type KeyboardEvent } from 'react';
import { setPreferredQuality, useLibrary } from '../../library/index.ts';
import { QUALITY_OPTIONS } from './qualityOptions.ts';
import { SettingsPanel } from './SettingsPanel.tsx';

const STEP_KEYS: Record<string, number> = {
  ArrowRight: 1,
  ArrowDown: 1,
  ArrowLeft: -1,
  ArrowUp: -1,
};

/**
 * The preferred quality as a radio group of chips. No chip is checked when the stored value is
 * none of them (a backup may carry 1080); then the first chip takes the keyboard focus. The arrow
 * keys move to the neighbouring chip and choose it, wrapping at the ends.
 */
export function QualityPanel() {
  const headingId = useId();
  const preferred = useLibrary((library) => library.preferredQuality);
  const chips = useRef<(HTMLButtonElement | null)[]>([]);
  const checked = QUALITY_OPTIONS.findIndex((option) => option.value === preferred);
  const focusable = checked >= 0 ? checked : 0;

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const step = STEP_KEYS[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = (index + step + QUALITY_OPTIONS.length) % QUALITY_OPTIONS.length;
    setPreferredQuality(QUALITY_OPTIONS[next].value);
    chips.current[next]?.focus();
  };

  return (
    <SettingsPanel title="Kualitas video" headingId={headingId}>
      <p className="settings-text">
        Server dipilih otomatis dengan kualitas ini, atau yang terdekat di bawahnya kalau tidak
        tersedia. Kamu tetap bisa ganti server di halaman tonton.
      </p>
      <div role="radiogroup" aria-labelledby={headingId} className="settings-chips">
        {QUALITY_OPTIONS.map((option, index) => (
          <button
            key={option.label}
            ref={(element) => {
              chips.current[index] = element;
            }}
            type="button"
            role="radio"
            aria-checked={index === checked}
            tabIndex={index === focusable ? 0 : -1}
            className="chip"
            onClick={() => setPreferredQuality(option.value)}
            onKeyDown={(event) => onKeyDown(event, index)}
          >
            {option.label}
          </button>
        ))}
      </div>
    </SettingsPanel>
  );
}
