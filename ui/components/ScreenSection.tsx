import { useId, type CSSProperties, type ReactNode } from 'react';

interface ScreenSectionProps {
  title: ReactNode;
  action?: ReactNode;
  className?: string;
  style?: CSSProperties;
  children: ReactNode;
}

/** A titled section of a screen, with an optional action at the right of its title. */
export function ScreenSection({ title, action, className, style, children }: ScreenSectionProps) {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className={className} style={style}>
      <div className="screen-section-header">
        <h2 id={headingId} className="section-title">
          {title}
        </h2>
        {action}
      </div>
      {children}
    </section>
  );
}
