/** What an embedded player page may do: run, keep its own origin, present and send forms. */
export const EMBED_SANDBOX = 'allow-scripts allow-same-origin allow-presentation allow-forms';
export const EMBED_PERMISSIONS = 'autoplay; fullscreen; encrypted-media; picture-in-picture';

/**
 * A player page of another host in a sandboxed frame. It cannot open windows or navigate the
 * interface, and nothing of its playback is observed.
 */
export function EmbedPlayer({ src, title }: { src: string; title: string }) {
  return (
    <iframe
      className="embed-player"
      src={src}
      title={`Pemutar ${title}`}
      allow={EMBED_PERMISSIONS}
      allowFullScreen
      sandbox={EMBED_SANDBOX}
    />
  );
}
