import type { CSSProperties, ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';

interface EmptyStateProps {
  icon: LucideIcon;
  title: string;
  body?: ReactNode;
  /** Space above, in pixels. */
  spacing?: number;
  className?: string;
  style?: CSSProperties;
}

/** A panel that says there is nothing to show, and why. */
export function EmptyState({
  icon: Icon,
  title,
  body,
  spacing = 24,
  className,
  style,
}: EmptyStateProps) {
  return (
    <div
      className={className ? `panel empty-state ${className}` : 'panel empty-state'}
      style={{ marginTop: spacing, ...style }}
    >
      <div className="empty-state-icon">
        <Icon size={22} aria-hidden="true" />
      </div>
      <p className="empty-state-title">{title}</p>
      {body ? <p className="empty-state-body">{body}</p> : null}
    </div>
  );
}
