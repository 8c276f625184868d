import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  pointerWithin,
  useDroppable,
  useSensor,
  useSensors,
  type Announcements,
  type CollisionDetection,
  type DragEndEvent,
  type DragMoveEvent,
  type DragOverEvent,
  type DragStartEvent,
  type KeyboardCoordinateGetter,
} from '@dnd-kit/core';
import { Plus } from 'lucide-react';
import { useCallback, useContext, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { environmentLink } from '../../core/shell/navigation-record';
import { useNavigationRecord } from '../../core/shell/use-navigation-record';
import { useCompanyRole } from '../../core/session/use-company-role';
import { EnvironmentDialogsContext } from '../environments/environment-dialogs';
import type { Environment } from '../environments/environment-types';
import { FolderDialogs, type FolderDialog } from '../folders/FolderDialogs';
import { useSidebar } from '../folders/use-sidebar';
import { keyboardStops, nextStop, type RowBox } from './keyboard-drag';
import { dropBand, planDrop, type DragItem, type DropBand, type DropTarget } from './sidebar-drop';
import { folderNodes, orderSidebar } from './sidebar-order';
import { folderShowsOpen, foldersOnRoute, routeTarget } from './sidebar-route';
import { SidebarTreeContext, type SidebarTreeContextValue } from './sidebar-tree-context';
import { EnvironmentIcon, EnvironmentItem, FolderItem } from './SidebarTreeItems';
import { treeKeyAction, visibleRows } from './tree-navigation';
import { useEnvironmentPrefetch } from './use-environment-prefetch';
import { useSidebarActions } from './use-sidebar-actions';

const ROOT_DROPZONE_ID = 'root-folders-dropzone';

/** Rows are measured before a drag starts, so that the first arrow key of a keyboard drag counts. */
const MEASURING = { droppable: { strategy: MeasuringStrategy.Always } };

/** Drags start after 8 pixels, so that clicks stay clicks. */
const POINTER_ACTIVATION = { distance: 8 } as const;

/** A keyboard drag moves from stop to stop: each band of each row the pointer could reach. */
const keyboardCoordinates: KeyboardCoordinateGetter = (event, { context }) => {
  if (event.code !== 'ArrowDown' && event.code !== 'ArrowUp') return undefined;
  event.preventDefault();
  const rect = context.collisionRect;
  if (!rect) return undefined;
  const rows: RowBox[] = [];
  for (const container of context.droppableContainers.getEnabled()) {
    const box = context.droppableRects.get(container.id);
    const target = (container.data.current as { target?: DropTarget } | undefined)?.target;
    if (box && target) rows.push({ top: box.top, height: box.height, kind: target.kind });
  }
  const stop = nextStop(
    keyboardStops(rows),
    rect.top + rect.height / 2,
    event.code === 'ArrowDown' ? 'down' : 'up',
  );
  return stop === null ? undefined : { x: rect.left, y: stop - rect.height / 2 };
};

/** Under the pointer; in a keyboard drag, the row holding the dragged row's centre. */
const collisions: CollisionDetection = (args) => {
  if (args.pointerCoordinates) return pointerWithin(args);
  const centre = args.collisionRect.top + args.collisionRect.height / 2;
  return args.droppableContainers.flatMap((container) => {
    const box = args.droppableRects.get(container.id);
    return box && centre >= box.top && centre <= box.bottom
      ? [{ id: container.id, data: { droppableContainer: container, value: 0 } }]
      : [];
  });
};

/** The drop target and band under the pointer (or the dragged row's centre). */
function dropPosition(
  event: DragMoveEvent | DragOverEvent | DragEndEvent,
): { key: string; target: DropTarget; band: DropBand } | null {
  const { over, active, activatorEvent, delta } = event;
  const target = (over?.data.current as { target?: DropTarget } | undefined)?.target;
  if (!over || !target) return null;
  let y: number;
  if ('clientY' in activatorEvent && typeof activatorEvent.clientY === 'number') {
    y = activatorEvent.clientY + delta.y;
  } else {
    const moved = active.rect.current.translated;
    if (!moved) return null;
    y = moved.top + moved.height / 2;
  }
  const fraction = over.rect.height > 0 ? (y - over.rect.top) / over.rect.height : 0.5;
  return { key: String(over.id), target, band: dropBand(target.kind, fraction) };
}

function RootDropzone() {
  const { t } = useTranslation();
  const { setNodeRef, isOver } = useDroppable({
    id: ROOT_DROPZONE_ID,
    data: { target: { kind: 'root-dropzone' } satisfies DropTarget },
  });
  return (
    <div
      ref={setNodeRef}
      data-testid={ROOT_DROPZONE_ID}
      className={`mt-1 rounded-md border border-dashed px-2 py-2 text-center text-xs ${
        isOver
          ? 'border-brand bg-brand-soft text-brand'
          : 'border-zinc-300 text-zinc-600 dark:border-zinc-700 dark:text-zinc-400'
      }`}
    >
      {t('drop_at_root')}
    </div>
  );
}

/**
 * The work area of the shell's sidebar: favourites, then the tree of folders and environments in
 * the user's order, with drags, menus, the folder dialogs and tree keys. Addresses without a
 * selected company show none of it.
 */
export function WorkSidebar() {
  const { enterprise } = useEnterpriseContext();
  return enterprise ? <CompanySidebar /> : null;
}

function CompanySidebar() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { enterprise } = useEnterpriseContext();
  const role = useCompanyRole(enterprise?.id);
  const dialogs = useContext(EnvironmentDialogsContext);
  const sidebar = useSidebar();
  const actions = useSidebarActions();
  const { prefetch, hoverHandlers } = useEnvironmentPrefetch();
  const { read: readNavigation } = useNavigationRecord();
  const companyUuid = enterprise?.uuid ?? '';

  const answer = sidebar.data;
  const style = useMemo(() => answer?.sidebar_style ?? {}, [answer]);
  const tree = useMemo(
    () => orderSidebar(answer ?? { folders: [], environments: [], sidebar_style: {} }),
    [answer],
  );
  const environmentsById = useMemo(
    () =>
      new Map(
        [...tree.environments, ...folderNodes(tree).flatMap((node) => node.environments)].map(
          (environment) => [environment.id, environment],
        ),
      ),
    [tree],
  );
  const target = useMemo(() => routeTarget(pathname), [pathname]);
  const routeFolders = useMemo(() => foldersOnRoute(tree, target), [tree, target]);
  const record = readNavigation();
  const isOpen = useCallback(
    (folderId: number) =>
      record ? folderShowsOpen(folderId, style, record, routeFolders) : routeFolders.has(folderId),
    [record, style, routeFolders],
  );
  const rows = visibleRows(tree, isOpen);
  const rowMap = new Map(rows.map((row) => [row.key, row]));

  const [focusKey, setFocusKey] = useState<string | null>(null);
  const rovingKey = focusKey !== null && rowMap.has(focusKey) ? focusKey : (rows[0]?.key ?? null);
  const elements = useRef(new Map<string, HTMLElement>());
  const [folderDialog, setFolderDialog] = useState<FolderDialog | null>(null);
  const [active, setActive] = useState<DragItem | null>(null);
  const [dropHint, setDropHint] = useState<{ key: string; band: DropBand } | null>(null);

  const openEnvironment = useCallback(
    (environment: Environment) => {
      prefetch(environment.id);
      const navigation = readNavigation();
      const link = navigation
        ? environmentLink(companyUuid, environment.uuid, navigation)
        : `/c/${encodeURIComponent(companyUuid)}/e/${encodeURIComponent(environment.uuid)}/k`;
      void navigate(link);
    },
    [prefetch, readNavigation, companyUuid, navigate],
  );

  const focusRow = (key: string) => {
    setFocusKey(key);
    elements.current.get(key)?.focus();
  };

  const onRowKeyDown = (key: string, event: KeyboardEvent<HTMLElement>) => {
    const action = treeKeyAction(rows, key, event.key);
    if (!action) return;
    event.preventDefault();
    const row = rowMap.get(action.key);
    if (!row) return;
    if (action.kind === 'focus') focusRow(action.key);
    else if (action.kind === 'expand' || action.kind === 'collapse') {
      actions.setFolderOpen(row.id, action.kind === 'expand');
    } else if (row.kind === 'folder') {
      if (row.expandable) actions.setFolderOpen(row.id, !row.expanded);
    } else {
      const environment = environmentsById.get(row.id);
      if (environment) openEnvironment(environment);
    }
  };

  const favorites = useMemo(() => answer?.favorite_environments ?? [], [answer]);
  const favoriteIds = useMemo(() => new Set(favorites.map((entry) => entry.id)), [favorites]);

  const context: SidebarTreeContextValue = {
    rows: rowMap,
    focusKey: rovingKey,
    onRowFocus: setFocusKey,
    onRowKeyDown,
    registerRow: (key, element) => {
      if (element) elements.current.set(key, element);
      else elements.current.delete(key);
    },
    toggleFolder: (folderId) => {
      actions.setFolderOpen(folderId, !isOpen(folderId));
    },
    openEnvironment,
    hoverHandlers,
    favoriteIds,
    setFavorite: (environment, favorite) => void actions.setFavorite(environment, favorite),
    selectedFolderId: target.folderId,
    selectedEnvironmentUuid: target.environmentUuid,
    companyUuid,
    canManageFolders: role.data !== undefined && !role.flags.isMember,
    openFolderDialog: setFolderDialog,
    dropHint,
    dragging: active !== null,
  };

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: POINTER_ACTIVATION }),
    useSensor(KeyboardSensor, {
      keyboardCodes: { start: ['Space'], cancel: ['Escape'], end: ['Space', 'Enter'] },
      coordinateGetter: keyboardCoordinates,
    }),
  );

  const labelOf = (id: string | number | undefined): string => {
    if (id === ROOT_DROPZONE_ID) return t('drop_at_root');
    return rowMap.get(String(id))?.label ?? '';
  };
  const announcements: Announcements = {
    onDragStart: ({ active: item }) => t('drag_picked_up', { name: labelOf(item.id) }),
    onDragOver: ({ active: item, over }) =>
      over
        ? t('drag_over', { name: labelOf(item.id), target: labelOf(over.id) })
        : t('drag_outside', { name: labelOf(item.id) }),
    onDragEnd: ({ active: item, over }) =>
      over
        ? t('drag_dropped', { name: labelOf(item.id), target: labelOf(over.id) })
        : t('drag_cancelled', { name: labelOf(item.id) }),
    onDragCancel: ({ active: item }) => t('drag_cancelled', { name: labelOf(item.id) }),
  };

  const onDragStart = (event: DragStartEvent) => {
    const item = (event.active.data.current as { item?: DragItem } | undefined)?.item;
    setActive(item ?? null);
  };
  // Moves report the row the pointer was over before the move; a change of row follows as "over".
  const onDragMove = (event: DragMoveEvent | DragOverEvent) => {
    const position = dropPosition(event);
    setDropHint((current) =>
      position === null
        ? null
        : current?.key === position.key && current.band === position.band
          ? current
          : { key: position.key, band: position.band },
    );
  };
  const onDragEnd = (event: DragEndEvent) => {
    const source = active;
    const position = dropPosition(event);
    setActive(null);
    setDropHint(null);
    if (!source || !position) return;
    const outcome = planDrop({
      tree,
      style,
      source,
      target: position.target,
      band: position.band,
      currentOpen: isOpen,
    });
    if (outcome.kind === 'layout') void actions.storeStyle(outcome.style);
    if (outcome.kind === 'file') {
      void actions.fileEnvironment(outcome.environmentId, outcome.targetFolderId, outcome.position);
    }
  };

  const selectedFavorite = (environment: Environment) =>
    target.environmentUuid === environment.uuid;

  return (
    <div data-testid="work-sidebar" className="space-y-3 text-sm">
      {favorites.length > 0 && (
        <section aria-labelledby="sidebar-favorites-heading">
          <h2
            id="sidebar-favorites-heading"
            className="px-2 pb-1 text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400"
          >
            {t('favorites_text')}
          </h2>
          <ul data-testid="sidebar-favorites">
            {favorites.map((environment) => (
              <li key={environment.id}>
                <button
                  type="button"
                  aria-current={selectedFavorite(environment) ? 'page' : undefined}
                  onClick={() => {
                    openEnvironment(environment);
                  }}
                  {...hoverHandlers(environment.id)}
                  className={`flex h-8 w-full items-center gap-1.5 rounded-md px-2 text-left focus-visible:outline-2 focus-visible:outline-brand ${
                    selectedFavorite(environment)
                      ? 'bg-brand-soft font-medium text-brand dark:bg-zinc-800 dark:text-violet-200'
                      : 'text-zinc-800 hover:bg-zinc-200/70 dark:text-zinc-200 dark:hover:bg-zinc-800'
                  }`}
                >
                  <EnvironmentIcon environment={environment} />
                  <span className="min-w-0 flex-1 truncate">{environment.name}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}

      <section aria-labelledby="sidebar-environments-heading">
        <div className="flex items-center justify-between px-2 pb-1">
          <h2
            id="sidebar-environments-heading"
            className="text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400"
          >
            {t('environment_text')}
          </h2>
          {dialogs && (
            <button
              type="button"
              data-testid="sidebar-create"
              aria-label={t('register_folder_or_environment')}
              onClick={() => {
                dialogs.openCreate();
              }}
              className="inline-flex size-6 items-center justify-center rounded text-zinc-600 hover:bg-zinc-200 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-300 dark:hover:bg-zinc-700"
            >
              <Plus className="size-4" aria-hidden="true" />
            </button>
          )}
        </div>
        {sidebar.isPending && sidebar.fetchStatus !== 'idle' ? (
          <p className="px-2 text-xs text-zinc-600 dark:text-zinc-400">{t('loading')}</p>
        ) : sidebar.isError && !answer ? (
          <button
            type="button"
            onClick={() => void sidebar.refetch()}
            className="px-2 text-xs text-red-700 underline dark:text-red-400"
          >
            {t('sidebar_load_failed')}
          </button>
        ) : (
          <SidebarTreeContext.Provider value={context}>
            <DndContext
              sensors={sensors}
              measuring={MEASURING}
              collisionDetection={collisions}
              accessibility={{
                announcements,
                screenReaderInstructions: { draggable: t('drag_instructions') },
              }}
              onDragStart={onDragStart}
              onDragMove={onDragMove}
              onDragOver={onDragMove}
              onDragEnd={onDragEnd}
              onDragCancel={() => {
                setActive(null);
                setDropHint(null);
              }}
            >
              {rows.length === 0 ? (
                <p className="px-2 text-xs text-zinc-600 dark:text-zinc-400">
                  {t('no_environments_yet')}
                </p>
              ) : (
                <ul
                  role="tree"
                  aria-labelledby="sidebar-environments-heading"
                  data-testid="sidebar-tree"
                >
                  {tree.folders.map((node) => (
                    <FolderItem key={node.folder.id} node={node} />
                  ))}
                  {tree.environments.map((environment) => (
                    <EnvironmentItem key={environment.id} environment={environment} />
                  ))}
                </ul>
              )}
              {active && <RootDropzone />}
              <DragOverlay dropAnimation={null}>
                {active ? (
                  <div className="rounded-md bg-white px-3 py-1.5 text-sm shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-800">
                    {labelOf(
                      `${active.kind === 'folder' ? 'folder' : 'ambiente'}_${String(active.id)}`,
                    )}
                  </div>
                ) : null}
              </DragOverlay>
            </DndContext>
          </SidebarTreeContext.Provider>
        )}
      </section>

      <FolderDialogs
        dialog={folderDialog}
        onClose={() => {
          setFolderDialog(null);
        }}
        folders={answer?.folders ?? []}
        onDeleted={(folder) => {
          if (target.folderId === folder.id) void navigate(`/c/${encodeURIComponent(companyUuid)}`);
        }}
      />
    </div>
  );
}
