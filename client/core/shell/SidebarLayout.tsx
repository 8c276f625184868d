import { ChevronsLeft, ChevronsRight } from 'lucide-react';
import { lazy, Suspense, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet } from 'react-router';
import { CentredSpinner } from '../ui/Spinner';
import { OnlineMembers } from './OnlineMembers';
import { useShellState } from './shell-state';
import { TopBar } from './TopBar';
import { useNavigationPersistence } from './use-navigation-record';
import { useHostNavigation } from './use-host-navigation';
import { useShellShortcuts } from './use-shell-shortcuts';
import { useSidebarSize } from './use-sidebar-size';
import { useTemplateFeedback } from './use-template-feedback';
import { UserMenu } from './UserMenu';

/** The folders, environments and favourites, loaded with the first company screen. */
const WorkSidebar = lazy(() =>
  import('../../work/sidebar/WorkSidebar').then((module) => ({ default: module.WorkSidebar })),
);

/** The pinned notification panel's width, taken from the content. */
const PINNED_PANEL_PX = 400;

/**
 * The application shell: the top bar, the resizable sidebar with the user menu, and the screen.
 * It stays mounted while the user moves between the addresses under it.
 */
export function SidebarLayout() {
  const { t } = useTranslation();
  const { size, toggle, separatorHandlers } = useSidebarSize();
  const shell = useShellState();
  useNavigationPersistence();
  useHostNavigation(toggle);
  useShellShortcuts();
  useTemplateFeedback();

  const contentStyle: CSSProperties = {
    marginRight: shell.notificationPanelPinned ? PINNED_PANEL_PX : 0,
    transition: 'margin-right 0.3s ease',
  };

  return (
    <div data-testid="sidebar-layout" className="flex h-full flex-col">
      <TopBar />
      <div className="relative flex min-h-0 flex-1">
        <aside
          data-testid="sidebar"
          data-collapsed={size.collapsed ? 'true' : 'false'}
          style={{ width: size.collapsed ? 0 : size.width }}
          className="flex shrink-0 flex-col overflow-hidden border-r border-zinc-200 bg-zinc-100/60 dark:border-zinc-800 dark:bg-zinc-900/60"
        >
          {!size.collapsed && (
            <div className="flex min-h-0 flex-1 flex-col gap-3 p-2">
              <UserMenu />
              {/* The environment and folder tree and the conversation list take this space. */}
              <div data-testid="sidebar-content" className="min-h-0 flex-1 overflow-y-auto">
                <Suspense fallback={null}>
                  <WorkSidebar />
                </Suspense>
              </div>
              <OnlineMembers />
            </div>
          )}
        </aside>
        <div
          role="separator"
          aria-orientation="vertical"
          aria-label={t('resize_sidebar')}
          data-testid="sidebar-separator"
          {...separatorHandlers}
          className="group relative z-10 -ml-1 w-2 shrink-0 cursor-col-resize touch-none"
        >
          <span className="absolute inset-y-0 left-1/2 w-px bg-transparent transition-colors group-hover:bg-brand/40" />
        </div>
        <button
          type="button"
          data-testid="sidebar-toggle"
          aria-label={size.collapsed ? t('show_sidebar') : t('hide_sidebar')}
          aria-expanded={!size.collapsed}
          onClick={toggle}
          style={{ left: size.collapsed ? 4 : size.width - 12 }}
          className="absolute top-3 z-20 inline-flex size-6 items-center justify-center rounded-full bg-white text-zinc-600 shadow ring-1 ring-zinc-300 hover:text-zinc-900 dark:bg-zinc-800 dark:text-zinc-300 dark:ring-zinc-600"
        >
          {size.collapsed ? (
            <ChevronsRight className="size-4" aria-hidden="true" />
          ) : (
            <ChevronsLeft className="size-4" aria-hidden="true" />
          )}
        </button>
        <main
          data-testid="shell-content"
          style={contentStyle}
          className="min-w-0 flex-1 overflow-auto"
        >
          <Suspense fallback={<CentredSpinner />}>
            <Outlet />
          </Suspense>
        </main>
      </div>
    </div>
  );
}
