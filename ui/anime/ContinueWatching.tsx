import { ChevronRight } from 'lucide-react';
import { Link } from 'react-router';
import { useLibrary, type LibraryState } from '../../library/index.ts';
import { continueRowVisibility, ScreenSection } from '../components/index.ts';
import { ContinueWatchingCard } from './ContinueWatchingCard.tsx';

/** Cards in the row: one per column of its widest layout. */
const CONTINUE_CARDS = 3;

const historyOf = (library: LibraryState) => library.history;

/** The series the user watched last, newest first; absent while the history is empty. */
export function ContinueWatching() {
  const history = useLibrary(historyOf);
  if (history.length === 0) return null;
  return (
    <ScreenSection
      title="Lanjutkan menonton"
      action={
        <Link to="/history" className="link-quiet">
          Riwayat <ChevronRight size={16} aria-hidden="true" />
        </Link>
      }
    >
      <div className="continue-row">
        {history.slice(0, CONTINUE_CARDS).map((entry, index) => (
          <ContinueWatchingCard
            key={entry.animeId}
            entry={entry}
            className={continueRowVisibility(index)}
          />
        ))}
      </div>
    </ScreenSection>
  );
}
