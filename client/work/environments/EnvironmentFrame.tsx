import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import * as Tabs from '@radix-ui/react-tabs';
import { MoreHorizontal, Settings, Share2, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { hasRole } from '../members/environment-roles';
import { useEnabledViews } from '../views/use-enabled-views';
import { useEnvironmentDialogs } from './environment-dialogs';
import { environmentRole, frameControls, viewTabs } from './environment-frame-rules';
import type { Environment } from './environment-types';
import { EnvironmentIcon } from './EnvironmentIcon';

export interface EnvironmentFrameProps {
  readonly environment: Environment;
  readonly companyUuid: string;
  /** The route segment of the view on screen ("k", "list", "calendar", "graphics"). */
  readonly view: string;
  readonly children: ReactNode;
}

const HEADER_BUTTON =
  'inline-flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-200 dark:hover:bg-zinc-800';

/** An environment's page: its icon, name, view tabs, sharing, settings and menu above the view. */
export function EnvironmentFrame({
  environment,
  companyUuid,
  view,
  children,
}: EnvironmentFrameProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const dialogs = useEnvironmentDialogs();
  const views = useEnabledViews(environment.id);
  const controls = frameControls(environment);
  const tabs = viewTabs(views.data ?? [], view);
  const readOnly = !hasRole(environmentRole(environment), 'edit');
  const base = `/c/${encodeURIComponent(companyUuid)}/e/${encodeURIComponent(environment.uuid)}`;

  return (
    <Tabs.Root
      value={view}
      activationMode="manual"
      onValueChange={(next) => void navigate(`${base}/${next}`)}
      data-testid="environment-frame"
      className="flex h-full min-h-0 flex-col"
    >
      <header className="space-y-2 border-b border-zinc-200 px-4 pt-3 dark:border-zinc-800">
        {environment.breadcrumb.length > 0 && (
          <nav aria-label={t('environment_frame_folders')}>
            <ol className="flex flex-wrap gap-1 text-xs text-zinc-500">
              {environment.breadcrumb.map((crumb, index) => (
                <li key={crumb.id} className="flex items-center gap-1">
                  {index > 0 && <span aria-hidden="true">/</span>}
                  {crumb.name}
                </li>
              ))}
            </ol>
          </nav>
        )}
        <div className="flex flex-wrap items-center gap-2">
          {controls.changeStructure ? (
            <button
              type="button"
              aria-label={t('environment_frame_change_icon', { name: environment.name })}
              onClick={() => {
                dialogs.openIcon(environment);
              }}
              className="inline-flex size-8 items-center justify-center rounded-lg hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
            >
              <EnvironmentIcon photo={environment.photo} color={environment.color} />
            </button>
          ) : (
            <EnvironmentIcon photo={environment.photo} color={environment.color} />
          )}
          <h1 className="min-w-0 truncate text-lg font-semibold">{environment.name}</h1>
          {readOnly && (
            <span className="rounded-full bg-zinc-100 px-2 py-0.5 text-xs text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
              {t('environment_frame_read_only')}
            </span>
          )}
          <div className="ml-auto flex items-center gap-1">
            <button
              type="button"
              className={HEADER_BUTTON}
              onClick={() => {
                dialogs.openShare(environment);
              }}
            >
              <Share2 className="size-4" aria-hidden="true" />
              {t('environment_frame_share')}
            </button>
            {controls.changeStructure && (
              <button
                type="button"
                className={HEADER_BUTTON}
                onClick={() => {
                  dialogs.openSettings(environment);
                }}
              >
                <Settings className="size-4" aria-hidden="true" />
                {t('environment_frame_settings')}
              </button>
            )}
            {controls.delete && (
              <DropdownMenu.Root>
                <DropdownMenu.Trigger
                  aria-label={t('environment_frame_more')}
                  className="rounded-lg p-1.5 text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-300 dark:hover:bg-zinc-800"
                >
                  <MoreHorizontal className="size-4" aria-hidden="true" />
                </DropdownMenu.Trigger>
                <DropdownMenu.Portal>
                  <DropdownMenu.Content
                    align="end"
                    sideOffset={4}
                    className="z-50 min-w-44 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
                  >
                    <DropdownMenu.Item
                      onSelect={() => {
                        dialogs.confirmDelete(environment);
                      }}
                      className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm text-red-700 outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
                    >
                      <Trash2 className="size-4" aria-hidden="true" />
                      {t('environment_frame_delete')}
                    </DropdownMenu.Item>
                  </DropdownMenu.Content>
                </DropdownMenu.Portal>
              </DropdownMenu.Root>
            )}
          </div>
        </div>
        <Tabs.List aria-label={t('environment_frame_views')} className="-mb-px flex gap-1">
          {tabs.map((tab) => (
            <Tabs.Trigger
              key={tab.route}
              value={tab.route}
              className="border-b-2 border-transparent px-3 py-2 text-sm text-zinc-600 hover:text-zinc-900 focus-visible:outline-2 focus-visible:outline-brand data-[state=active]:border-brand data-[state=active]:font-medium data-[state=active]:text-zinc-900 dark:text-zinc-300 dark:hover:text-white dark:data-[state=active]:text-white"
            >
              {t(tab.labelKey)}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
      </header>
      <Tabs.Content value={view} className="min-h-0 flex-1 outline-none">
        {children}
      </Tabs.Content>
    </Tabs.Root>
  );
}
