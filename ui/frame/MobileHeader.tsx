import { Link, useLocation } from 'react-router';
import { LogoMark } from './LogoMark.tsx';
import { DOWNLOADS_ITEM, NAV_ITEMS, isNavItemActive, type NavItem } from './navigation.ts';
import { PRODUCT_NAME } from './product.ts';

const SETTINGS = NAV_ITEMS[NAV_ITEMS.length - 1];

/** The top bar's icon links: the downloads beside the settings gear. */
const ICON_LINKS: readonly { item: NavItem; className: string }[] = [
  { item: DOWNLOADS_ITEM, className: 'mobile-settings mobile-downloads' },
  { item: SETTINGS, className: 'mobile-settings' },
];

/** The narrow window's top bar: the product's name and the ways to the downloads and settings. */
export function MobileHeader() {
  const path = useLocation().pathname;
  return (
    <header className="mobile-header">
      <Link to="/" className="mobile-brand">
        <LogoMark />
        <span className="mobile-title">{PRODUCT_NAME}</span>
      </Link>
      {ICON_LINKS.map(({ item, className }) => {
        const current = isNavItemActive(item, path);
        const Icon = item.icon;
        return (
          <Link
            key={item.to}
            to={item.to}
            className={className}
            aria-label={item.label}
            aria-current={current ? 'page' : undefined}
          >
            <Icon size={20} strokeWidth={current ? 2.4 : 2} />
          </Link>
        );
      })}
    </header>
  );
}
