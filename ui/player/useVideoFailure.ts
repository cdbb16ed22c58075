import { useState } from 'react';

/** The query whose result gave the direct video's address. */
interface SourceQuery {
  dataUpdatedAt: number;
  refetch: () => Promise<unknown>;
}

/**
 * The failure cycle of a direct video: its first error asks the source query once more, and the
 * new result plays (in a fresh player when its address differs); an error after that counts as
 * failed. A new result that gives the failed address again counts as failed too, so the failure
 * is shown instead of the dead player. `currentUrl` is the address the query gives now.
 */
export function useVideoFailure(query: SourceQuery, currentUrl: string | null) {
  const [retry, setRetry] = useState<{ failedUrl: string; at: number } | null>(null);
  const [failedAgain, setFailedAgain] = useState(false);
  const sameAddressAgain =
    retry !== null && query.dataUpdatedAt > retry.at && currentUrl === retry.failedUrl;
  return {
    failed: failedAgain || sameAddressAgain,
    onError(url: string) {
      if (retry === null) {
        setRetry({ failedUrl: url, at: query.dataUpdatedAt });
        void query.refetch();
      } else {
        setFailedAgain(true);
      }
    },
    clear() {
      setRetry(null);
      setFailedAgain(false);
    },
  };
}
