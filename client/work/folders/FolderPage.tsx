import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import * as Popover from '@radix-ui/react-popover';
import { useQuery } from '@tanstack/react-query';
import { MoreHorizontal, Search } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { useAuth } from '../../core/session/auth-context';
import { useCompanyRole } from '../../core/session/use-company-role';
import { environmentLink } from '../../core/shell/navigation-record';
import { useNavigationRecord } from '../../core/shell/use-navigation-record';
import { Button } from '../../core/ui/Button';
import { CentredSpinner } from '../../core/ui/Spinner';
import type { Environment } from '../environments/environment-types';
import { EnvironmentIcon } from '../sidebar/SidebarTreeItems';
import { folderByIdKey } from '../work-keys';
import { FolderDialogs, type FolderDialog } from './FolderDialogs';
import { FolderEmojiPicker } from './FolderEmojiPicker';
import { findFolder, matchesSearch } from './folder-rules';
import { folderService } from './folder-service';
import type { Folder } from './folder-types';
import { useFolderActions } from './use-folder-actions';
import { useSidebar } from './use-sidebar';

/**
 * The folder page: its icon and name (editable unless the user is a plain company member), its
 * menu, and its environments with a search box.
 */
export function FolderPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { folder_id: folderParam = '' } = useParams();
  const folderId = /^\d+$/.test(folderParam) ? Number(folderParam) : null;
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const companyId = enterprise?.id ?? null;
  const userId = user?.id ?? null;
  const companyHome = `/c/${encodeURIComponent(enterprise?.uuid ?? '')}`;

  const sidebar = useSidebar();
  const page = useQuery({
    queryKey: folderByIdKey(companyId ?? '', userId ?? '', folderId ?? ''),
    queryFn: () => folderService.page(folderId ?? 0, companyId ?? 0, userId ?? 0),
    enabled: folderId !== null && companyId !== null && userId !== null,
    retry: false,
    refetchOnWindowFocus: false,
  });

  const fromSidebar =
    folderId !== null && sidebar.data ? findFolder(sidebar.data.folders, folderId) : null;
  const folder = page.data?.folder ?? fromSidebar;
  const settled = (query: { isSuccess: boolean; isError: boolean }) =>
    query.isSuccess || query.isError;
  const missing =
    folderId === null || (!folder && settled(page) && settled(sidebar) && !sidebar.isFetching);

  const left = useRef(false);
  useEffect(() => {
    if (!missing || left.current || enterprise === null) return;
    left.current = true;
    toast.error(t('folder_not_found'));
    void navigate(companyHome, { replace: true });
  }, [missing, enterprise, t, navigate, companyHome]);

  if (!folder) return <CentredSpinner />;
  return (
    <FolderPageBody
      key={folder.id}
      folder={folder}
      onDeleted={() => {
        void navigate(companyHome);
      }}
    />
  );
}

function FolderPageBody({ folder, onDeleted }: { folder: Folder; onDeleted: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { enterprise } = useEnterpriseContext();
  const role = useCompanyRole(enterprise?.id);
  const readOnly = role.data === undefined || role.flags.isMember;
  const actions = useFolderActions();
  const sidebar = useSidebar();
  const { read: readNavigation } = useNavigationRecord();
  const [dialog, setDialog] = useState<FolderDialog | null>(null);
  const [search, setSearch] = useState('');
  const [iconsOpen, setIconsOpen] = useState(false);
  const companyUuid = enterprise?.uuid ?? '';

  const openEnvironment = (environment: Environment) => {
    const navigation = readNavigation();
    void navigate(
      navigation
        ? environmentLink(companyUuid, environment.uuid, navigation)
        : `/c/${encodeURIComponent(companyUuid)}/e/${encodeURIComponent(environment.uuid)}/k`,
    );
  };

  const shown = folder.environments.filter((environment) =>
    matchesSearch(environment.name, search),
  );

  const menuItems = [
    ...(readOnly
      ? []
      : [
          {
            id: 'edit',
            label: t('edit_item'),
            onSelect: () => {
              setDialog({ kind: 'edit', folder, withColor: false });
            },
          },
        ]),
    {
      id: 'copy-link',
      label: t('copy_link'),
      onSelect: () => void actions.copyLink(folder),
    },
    ...(readOnly
      ? []
      : [
          {
            id: 'delete',
            label: t('exclude_item'),
            onSelect: () => {
              setDialog({ kind: 'delete', folder });
            },
          },
        ]),
  ];

  return (
    <div data-testid="folder-page" className="mx-auto max-w-3xl space-y-6 p-6">
      <header className="flex items-center gap-3">
        <Popover.Root open={iconsOpen} onOpenChange={setIconsOpen}>
          <Popover.Trigger
            disabled={readOnly}
            aria-label={t('folder_icons_title')}
            data-testid="folder-page-emoji"
            className="inline-flex size-12 shrink-0 items-center justify-center rounded-xl bg-zinc-100 text-2xl hover:bg-zinc-200 focus-visible:outline-2 focus-visible:outline-brand disabled:cursor-default disabled:hover:bg-zinc-100 dark:bg-zinc-800 dark:hover:bg-zinc-700"
          >
            <span aria-hidden="true">{folder.emoji || '📁'}</span>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              sideOffset={6}
              align="start"
              aria-labelledby="folder-icons-title"
              className="z-40 space-y-1 rounded-lg bg-white p-2 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            >
              <h2 id="folder-icons-title" className="px-2 text-sm font-semibold">
                {t('folder_icons_title')}
              </h2>
              <FolderEmojiPicker
                onPick={(emoji) => {
                  setIconsOpen(false);
                  void actions.update(folder, { name: folder.name, emoji });
                }}
              />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>

        <h1 className="min-w-0 flex-1">
          {readOnly ? (
            <span className="block truncate text-2xl font-semibold">{folder.name}</span>
          ) : (
            <FolderNameBox
              key={folder.name}
              name={folder.name}
              onSave={(name) => void actions.update(folder, { name, emoji: folder.emoji })}
            />
          )}
        </h1>

        <DropdownMenu.Root>
          <DropdownMenu.Trigger
            aria-label={t('folder_actions', { name: folder.name })}
            className="inline-flex size-9 items-center justify-center rounded-lg text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-300 dark:hover:bg-zinc-800"
          >
            <MoreHorizontal className="size-5" aria-hidden="true" />
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content
              align="end"
              sideOffset={4}
              className="z-40 min-w-44 rounded-lg bg-white p-1 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            >
              {menuItems.map((item) => (
                <DropdownMenu.Item
                  key={item.id}
                  data-testid={`folder-page-${item.id}`}
                  onSelect={item.onSelect}
                  className="cursor-pointer rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
                >
                  {item.label}
                </DropdownMenu.Item>
              ))}
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
      </header>

      <section aria-labelledby="folder-environments-heading" className="space-y-3">
        <h2
          id="folder-environments-heading"
          className="text-sm font-semibold text-zinc-700 dark:text-zinc-200"
        >
          {t('environment_text')}
        </h2>
        <div className="relative">
          <Search
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-zinc-500"
          />
          <input
            type="search"
            value={search}
            aria-label={t('search_environments')}
            placeholder={t('search_environments')}
            onChange={(event) => {
              setSearch(event.target.value);
            }}
            className="block w-full rounded-lg border border-zinc-300 bg-white py-2 pr-3 pl-9 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
          />
        </div>
        {shown.length === 0 ? (
          <p className="text-sm text-zinc-600 dark:text-zinc-400">
            {folder.environments.length === 0
              ? t('no_environments_in_folder')
              : t('no_environments_found')}
          </p>
        ) : (
          <ul className="divide-y divide-zinc-200 rounded-xl ring-1 ring-zinc-200 dark:divide-zinc-800 dark:ring-zinc-800">
            {shown.map((environment) => (
              <li
                key={environment.id}
                data-testid={`folder-page-environment-${String(environment.id)}`}
                className="flex items-center gap-3 px-4 py-3"
              >
                <EnvironmentIcon environment={environment} />
                <span className="min-w-0 flex-1 truncate text-sm">{environment.name}</span>
                <Button
                  variant="secondary"
                  aria-label={`${t('access_environment')}: ${environment.name}`}
                  onClick={() => {
                    openEnvironment(environment);
                  }}
                >
                  {t('access_environment')}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <FolderDialogs
        dialog={dialog}
        onClose={() => {
          setDialog(null);
        }}
        folders={sidebar.data?.folders ?? []}
        onDeleted={onDeleted}
      />
    </div>
  );
}

/** The folder's name, stored when the box loses the focus with a changed, non-empty text. */
function FolderNameBox({ name, onSave }: { name: string; onSave: (name: string) => void }) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(name);
  return (
    <input
      value={draft}
      aria-label={t('folder_name')}
      data-testid="folder-page-name"
      onChange={(event) => {
        setDraft(event.target.value);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
        if (event.key === 'Escape') {
          setDraft(name);
        }
      }}
      onBlur={() => {
        const trimmed = draft.trim();
        if (trimmed === '') setDraft(name);
        else if (trimmed !== name) onSave(trimmed);
      }}
      className="w-full truncate rounded-md bg-transparent px-1 text-2xl font-semibold outline-none hover:bg-zinc-100 focus:bg-white focus:ring-2 focus:ring-brand/30 dark:hover:bg-zinc-800 dark:focus:bg-zinc-900"
    />
  );
}
