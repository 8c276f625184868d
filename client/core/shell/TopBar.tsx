import type { LucideIcon } from 'lucide-react';
import {
  Bell,
  CalendarDays,
  CircleHelp,
  House,
  ListChecks,
  MessagesSquare,
  NotebookPen,
  Search,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation } from 'react-router';
import { CompanyAvatar } from '../enterprise/CompanyAvatar';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { toggleGlobalSearch, toggleNotificationPanel, useShellState } from './shell-state';
import { activeTopBarButton, type TopBarButton } from './top-bar-rules';

interface NavEntry {
  readonly id: TopBarButton;
  readonly label: string;
  readonly icon: LucideIcon;
  readonly to: string;
}

const BUTTON =
  'relative inline-flex size-9 items-center justify-center rounded-lg text-zinc-600 transition-colors hover:bg-zinc-200/70 hover:text-zinc-900 dark:text-zinc-300 dark:hover:bg-zinc-800 dark:hover:text-white';
const ACTIVE = 'bg-brand-soft text-brand dark:bg-zinc-800 dark:text-violet-300';

/** The unread total as shown on the badge. */
export function badgeText(total: number): string | null {
  if (!Number.isFinite(total) || total <= 0) return null;
  return total > 99 ? '99+' : String(Math.floor(total));
}

/**
 * The top bar, which is also the window's drag region: the company's logo, the main sections, the
 * search, the notification panel and help.
 */
export function TopBar() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const { enterprise } = useEnterpriseContext();
  const shell = useShellState();
  const company = enterprise ? `/c/${encodeURIComponent(enterprise.uuid)}` : '/';
  const active = activeTopBarButton(pathname);
  const unread = badgeText(shell.unreadTotal);

  const entries: readonly NavEntry[] = [
    { id: 'home', label: t('nav_home'), icon: House, to: company },
    { id: 'tasks', label: t('nav_tasks'), icon: ListChecks, to: `${company}/my-tasks/list` },
    {
      id: 'calendar',
      label: t('nav_calendar'),
      icon: CalendarDays,
      to: `${company}/my-tasks/calendar`,
    },
    { id: 'notes', label: t('nav_notes'), icon: NotebookPen, to: `${company}/notes` },
    {
      id: 'chat',
      label: t('nav_conversations'),
      icon: MessagesSquare,
      to: `${company}/${shell.conversationsPath ?? 'chat'}`,
    },
  ];

  return (
    <header
      data-testid="top-bar"
      data-drag-region=""
      className="app-drag-region flex h-14 shrink-0 items-center gap-1 border-b border-zinc-200 bg-zinc-100/80 px-3 sm:h-[50px] dark:border-zinc-800 dark:bg-zinc-900/80"
    >
      <Link to={company} aria-label={t('nav_home')} className="app-no-drag mr-2">
        {enterprise ? (
          <CompanyAvatar company={enterprise} className="size-7" />
        ) : (
          <span className="font-semibold text-brand">Tovu</span>
        )}
      </Link>
      <nav className="app-no-drag flex items-center gap-1" aria-label={t('main_navigation')}>
        {entries.map(({ id, label, icon: Icon, to }) => (
          <Link
            key={id}
            to={to}
            aria-label={label}
            title={label}
            data-nav={id}
            aria-current={active === id ? 'page' : undefined}
            className={`${BUTTON} ${active === id ? ACTIVE : ''}`}
          >
            <Icon className="size-5" aria-hidden="true" />
            {id === 'chat' && unread !== null && (
              <span
                data-testid="unread-badge"
                className="absolute -top-0.5 -right-0.5 min-w-4 rounded-full bg-red-600 px-1 text-center text-[10px] leading-4 font-semibold text-white"
              >
                {unread}
              </span>
            )}
          </Link>
        ))}
      </nav>
      <div className="flex-1" />
      <div className="app-no-drag flex items-center gap-1">
        <button
          type="button"
          aria-label={t('nav_search')}
          title={t('nav_search')}
          aria-pressed={shell.searchOpen}
          onClick={toggleGlobalSearch}
          className={BUTTON}
        >
          <Search className="size-5" aria-hidden="true" />
        </button>
        <button
          type="button"
          aria-label={t('nav_notifications')}
          title={t('nav_notifications')}
          aria-pressed={shell.notificationPanelOpen}
          onClick={toggleNotificationPanel}
          className={BUTTON}
        >
          <Bell className="size-5" aria-hidden="true" />
          {shell.hasUnreadNotifications && (
            <span
              data-testid="notification-dot"
              className="absolute top-1.5 right-1.5 size-2 rounded-full bg-red-600"
            />
          )}
        </button>
        <Link
          to={`${company === '/' ? '' : company}/help`}
          aria-label={t('nav_help')}
          title={t('nav_help')}
          className={BUTTON}
        >
          <CircleHelp className="size-5" aria-hidden="true" />
        </Link>
      </div>
    </header>
  );
}
