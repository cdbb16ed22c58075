import { useId, type ReactNode } from 'react';

interface SettingsPanelProps {
  title: string;
  /** The heading's id, for a control inside that the heading labels too. */
  headingId?: string;
  children: ReactNode;
}

/** One panel of the settings screen; its heading also names it for assistive technology. */
export function SettingsPanel({ title, headingId, children }: SettingsPanelProps) {
  const ownId = useId();
  const id = headingId ?? ownId;
  return (
    <section aria-labelledby={id} className="panel settings-panel">
      <h2 id={id} className="section-title">
        {title}
      </h2>
      {children}
    </section>
  );
}
