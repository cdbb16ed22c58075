import { Settings } from 'lucide-react';
import { Link, useLocation } from 'react-router';
import { LogoMark } from './LogoMark.tsx';
import { NAV_ITEMS, isNavItemActive } from './navigation.ts';
import { PRODUCT_NAME } from './product.ts';

const SETTINGS = NAV_ITEMS[NAV_ITEMS.length - 1];

/** The narrow window's top bar: the product's name and the way to the settings. */
export function MobileHeader() {
  const inSettings = isNavItemActive(SETTINGS, useLocation().pathname);
  return (
    <header className="mobile-header">
      <Link to="/" className="mobile-brand">
        <LogoMark />
        <span className="mobile-title">{PRODUCT_NAME}</span>
      </Link>
      <Link
        to={SETTINGS.to}
        className="mobile-settings"
        aria-label={SETTINGS.label}
        aria-current={inSettings ? 'page' : undefined}
      >
        <Settings size={20} strokeWidth={inSettings ? 2.4 : 2} />
      </Link>
    </header>
  );
}
