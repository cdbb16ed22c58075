/** "EP" and a number, as a two-part pill over a poster. */
export function EpisodeBadge({ number }: { number: number }) {
  return (
    <span className="episode-badge">
      <span className="episode-badge-label">EP</span>
      <span className="episode-badge-number">{number}</span>
    </span>
  );
}
