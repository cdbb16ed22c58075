import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { updateQuery } from '../../services/updateQuery.ts';
import { UpdateButton } from '../components/UpdateButton.tsx';

/**
 * Announces a newer version above the page content. Its query is the run's one update check;
 * "Nanti" hides it until the next start.
 */
export function UpdateBanner() {
  const query = useQuery(updateQuery);
  const [dismissed, setDismissed] = useState(false);
  const update = query.status === 'success' && !query.isFetching ? query.data : null;
  if (!update || dismissed) return null;
  return (
    <div role="status" className="update-banner">
      <p className="update-banner-text">Sorvani {update.version} sudah tersedia.</p>
      <div className="update-banner-actions">
        <UpdateButton update={update} />
        <button type="button" className="btn btn-sm btn-ghost" onClick={() => setDismissed(true)}>
          Nanti
        </button>
      </div>
    </div>
  );
}
