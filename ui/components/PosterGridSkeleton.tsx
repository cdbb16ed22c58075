interface PosterGridSkeletonProps {
  count?: number;
  /** Space above, in pixels. */
  spacing?: number;
}

/** The shape of a poster grid while it loads. */
export function PosterGridSkeleton({ count = 12, spacing = 24 }: PosterGridSkeletonProps) {
  return (
    <div className="poster-grid" aria-hidden="true" style={{ marginTop: spacing }}>
      {Array.from({ length: count }, (_, index) => (
        <div key={index}>
          <div className="skeleton poster-skeleton-cover" />
          <div className="skeleton poster-skeleton-title" />
          <div className="skeleton poster-skeleton-meta" />
        </div>
      ))}
    </div>
  );
}
