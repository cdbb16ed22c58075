import { Link, useLocation } from 'react-router';
import { MAIN_TABS, SHORT_LABELS, activeTabIndex } from './navigation.ts';
import { NewItemsBadge } from './NewItemsBadge.tsx';
import { TabIndicator } from './TabIndicator.tsx';

/** The narrow window's tab bar over the main tabs, with the moving ball of the current tab. */
export function BottomTabBar() {
  const active = activeTabIndex(useLocation().pathname);
  return (
    <nav aria-label="Navigasi utama" className="tab-bar">
      <TabIndicator activeIndex={active} count={MAIN_TABS.length} />
      <ul className="tab-bar-items">
        {MAIN_TABS.map((item, index) => {
          const current = index === active;
          const Icon = item.icon;
          return (
            <li key={item.to}>
              <Link to={item.to} className="tab-item" aria-current={current ? 'page' : undefined}>
                <span className="tab-icon-box">
                  <Icon size={21} strokeWidth={current ? 2.4 : 2} />
                  {item.to === '/favorites' ? <NewItemsBadge className="tab-badge" /> : null}
                </span>
                <span className="tab-label">{SHORT_LABELS[item.to] ?? item.label}</span>
              </Link>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
