import { Link, useLocation } from 'react-router';
import { INSTALLED_VERSION } from '../../services/updateChecker.ts';
import { LogoMark } from './LogoMark.tsx';
import { NAV_ITEMS, isNavItemActive } from './navigation.ts';
import { NewItemsBadge } from './NewItemsBadge.tsx';
import { DownloadRing } from './DownloadRing.tsx';
import { PRODUCT_NAME } from './product.ts';

/** The wide window's navigation column. */
export function SideRail() {
  const path = useLocation().pathname;
  return (
    <aside className="side-rail">
      <Link to="/" className="rail-brand">
        <LogoMark />
        <span className="rail-title">{PRODUCT_NAME}</span>
      </Link>
      <nav aria-label="Navigasi utama" className="rail-nav">
        <ul>
          {NAV_ITEMS.map((item) => {
            const active = isNavItemActive(item, path);
            const Icon = item.icon;
            return (
              <li key={item.to}>
                <Link to={item.to} className="rail-link" aria-current={active ? 'page' : undefined}>
                  <Icon size={19} strokeWidth={active ? 2.4 : 2} />
                  <span className="rail-label">{item.label}</span>
                  {item.to === '/favorites' ? <NewItemsBadge className="rail-badge" /> : null}
                  {item.to === '/downloads' ? <DownloadRing /> : null}
                </Link>
              </li>
            );
          })}
        </ul>
      </nav>
      <p className="rail-version">Versi {INSTALLED_VERSION}</p>
    </aside>
  );
}
