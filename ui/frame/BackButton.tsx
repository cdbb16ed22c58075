import { ChevronLeft } from 'lucide-react';
import { useLocation } from 'react-router';
import { useGoBack } from '../components/index.ts';
import { NAV_ITEMS, isNavItemActive } from './navigation.ts';

/**
 * The step back at the top of a screen below the navigation's own pages (a detail, an episode,
 * a chapter), in the wide layout, whose side rail has no way back of its own.
 */
export function BackButton() {
  const { pathname } = useLocation();
  const home = NAV_ITEMS.find((item) => isNavItemActive(item, pathname))?.to ?? '/';
  const goBack = useGoBack(home);
  if (NAV_ITEMS.some((item) => item.to === pathname)) return null;
  return (
    <button
      type="button"
      className="btn btn-ghost back-button hide-below-768"
      aria-label="Kembali"
      onClick={goBack}
    >
      <ChevronLeft size={20} aria-hidden="true" />
    </button>
  );
}
