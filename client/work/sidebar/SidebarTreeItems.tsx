import { useDraggable, useDroppable } from '@dnd-kit/core';
import { ChevronRight, Link2, Star } from 'lucide-react';
import {
  useCallback,
  useContext,
  useState,
  type KeyboardEvent,
  type PointerEvent,
  type ReactNode,
} from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { EnvironmentDialogsContext } from '../environments/environment-dialogs';
import { isImagePhoto, type Environment } from '../environments/environment-types';
import { canHoldSubfolder } from '../folders/folder-rules';
import { copyLink, folderPath } from '../folders/use-folder-actions';
import { canManage, hasRole } from '../members/environment-roles';
import type { DragItem } from './sidebar-drop';
import { environmentKey, folderKey, rowIndent, type SidebarFolderNode } from './sidebar-order';
import { useSidebarTree } from './sidebar-tree-context';
import { RowMenu, type RowMenuItem } from './RowMenu';

/** The environment's dot: an image, an emoji or its colour. */
export function EnvironmentIcon({ environment }: { readonly environment: Environment }) {
  if (environment.photo !== '' && isImagePhoto(environment.photo)) {
    return <img src={environment.photo} alt="" className="size-4 shrink-0 rounded object-cover" />;
  }
  if (environment.photo !== '') {
    return (
      <span aria-hidden="true" className="w-4 shrink-0 text-center text-sm leading-none">
        {environment.photo}
      </span>
    );
  }
  return (
    <span
      aria-hidden="true"
      style={{ backgroundColor: environment.color || '#a1a1aa' }}
      className="mx-1 size-2 shrink-0 rounded-full"
    />
  );
}

/** A row that is dragged and dropped on; the pointer starts drags on it, the key on its item. */
function useRowDrag(key: string, item: DragItem) {
  const draggable = useDraggable({ id: key, data: { item } });
  const droppable = useDroppable({ id: key, data: { target: item } });
  const { setNodeRef: setDragRef } = draggable;
  const { setNodeRef: setDropRef } = droppable;
  const attachRow = useCallback(
    (element: HTMLElement | null) => {
      setDragRef(element);
      setDropRef(element);
    },
    [setDragRef, setDropRef],
  );
  const { listeners, attributes, isDragging } = draggable;
  return {
    attachRow,
    onPointerDown: listeners?.onPointerDown as ((event: PointerEvent) => void) | undefined,
    startKeyboardDrag: listeners?.onKeyDown as ((event: KeyboardEvent) => void) | undefined,
    describedBy: attributes['aria-describedby'],
    isDragging,
  };
}

const HINT_CLASSES = {
  before: 'shadow-[inset_0_2px_0_0_var(--color-brand)]',
  after: 'shadow-[inset_0_-2px_0_0_var(--color-brand)]',
  into: 'bg-brand-soft ring-1 ring-brand dark:bg-zinc-800',
} as const;

interface TreeItemProps {
  readonly itemKey: string;
  readonly item: DragItem;
  readonly labelId: string;
  readonly selected: boolean;
  readonly row: ReactNode;
  readonly group?: ReactNode;
  readonly onActivate: () => void;
  readonly onOpenMenu: () => void;
  readonly pointerHandlers?: { onPointerEnter: () => void; onPointerLeave: () => void };
  readonly testId: string;
}

/** One treeitem: its row with focus, keys and drags, and the group of its children. */
function TreeItem({
  itemKey,
  item,
  labelId,
  selected,
  row,
  group,
  onActivate,
  onOpenMenu,
  pointerHandlers,
  testId,
}: TreeItemProps) {
  const tree = useSidebarTree();
  const { attachRow, onPointerDown, startKeyboardDrag, describedBy, isDragging } = useRowDrag(
    itemKey,
    item,
  );
  const info = tree.rows.get(itemKey);
  const hint = tree.dropHint?.key === itemKey ? tree.dropHint.band : null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    // Keys of a running keyboard drag belong to it; keys of nested rows to those rows.
    if (tree.dragging || event.target !== event.currentTarget) return;
    if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
      event.preventDefault();
      onOpenMenu();
      return;
    }
    if (event.code === 'Space') {
      startKeyboardDrag?.(event);
      return;
    }
    tree.onRowKeyDown(itemKey, event);
  };

  const groupId = `sidebar-group-${itemKey}`;
  return (
    // The group hangs beside its treeitem and is owned by it, so that the item's name and text
    // stay its own row.
    <li role="none">
      <div
        role="treeitem"
        id={`sidebar-item-${itemKey}`}
        data-testid={testId}
        data-drop-hint={hint ?? undefined}
        aria-labelledby={labelId}
        aria-describedby={describedBy}
        aria-level={(info?.level ?? 0) + 1}
        aria-setsize={info?.setSize}
        aria-posinset={info?.position}
        aria-expanded={info?.expandable ? info.expanded : undefined}
        aria-owns={group ? groupId : undefined}
        aria-selected={selected}
        tabIndex={tree.focusKey === itemKey ? 0 : -1}
        ref={(element) => {
          attachRow(element);
          tree.registerRow(itemKey, element);
        }}
        onFocus={(event) => {
          if (event.target === event.currentTarget) tree.onRowFocus(itemKey);
        }}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
        onClick={onActivate}
        {...pointerHandlers}
        style={{ paddingLeft: rowIndent(info?.level ?? 0) }}
        className={`group/row flex h-8 cursor-pointer items-center gap-1.5 rounded-md pr-1 text-sm outline-none select-none focus-visible:outline-2 focus-visible:outline-brand ${
          selected
            ? 'bg-brand-soft font-medium text-brand dark:bg-zinc-800 dark:text-violet-200'
            : 'text-zinc-800 hover:bg-zinc-200/70 dark:text-zinc-200 dark:hover:bg-zinc-800'
        } ${isDragging ? 'opacity-40' : ''} ${hint ? HINT_CLASSES[hint] : ''}`}
      >
        {row}
      </div>
      {group && (
        <ul role="group" id={groupId} aria-labelledby={labelId}>
          {group}
        </ul>
      )}
    </li>
  );
}

/** A folder with its sub-folders and environments while it is open. */
export function FolderItem({ node }: { readonly node: SidebarFolderNode }) {
  const { t } = useTranslation();
  const tree = useSidebarTree();
  const [menuOpen, setMenuOpen] = useState(false);
  const { folder } = node;
  const key = folderKey(folder.id);
  const info = tree.rows.get(key);
  const labelId = `sidebar-label-${key}`;
  const focused = tree.focusKey === key;

  const items: RowMenuItem[] = [
    {
      id: 'edit',
      label: t('edit_item'),
      onSelect: () => {
        tree.openFolderDialog({ kind: 'edit', folder, withColor: true });
      },
    },
    ...(canHoldSubfolder(node.depth)
      ? [
          {
            id: 'subfolder',
            label: t('new_subfolder'),
            onSelect: () => {
              tree.openFolderDialog({ kind: 'subfolder', folder });
            },
          },
        ]
      : []),
    {
      id: 'move',
      label: t('move_to'),
      onSelect: () => {
        tree.openFolderDialog({ kind: 'move', folder });
      },
    },
    {
      id: 'delete',
      label: t('exclude_item'),
      danger: true,
      onSelect: () => {
        tree.openFolderDialog({ kind: 'delete', folder });
      },
    },
  ];

  return (
    <TreeItem
      itemKey={key}
      item={{ kind: 'folder', id: folder.id }}
      labelId={labelId}
      selected={tree.selectedFolderId === folder.id}
      testId={`sidebar-folder-${String(folder.id)}`}
      onActivate={() => {
        if (info?.expandable) tree.toggleFolder(folder.id);
      }}
      onOpenMenu={() => {
        if (tree.canManageFolders) setMenuOpen(true);
      }}
      row={
        <>
          <ChevronRight
            aria-hidden="true"
            className={`size-3.5 shrink-0 text-zinc-500 transition-transform ${
              info?.expanded ? 'rotate-90' : ''
            } ${info?.expandable ? '' : 'invisible'}`}
          />
          <span aria-hidden="true" className="w-4 shrink-0 text-center text-sm leading-none">
            {folder.emoji || (
              <span
                style={{ backgroundColor: folder.color || '#a1a1aa' }}
                className="inline-block size-2.5 rounded-sm"
              />
            )}
          </span>
          <span id={labelId} className="min-w-0 flex-1 truncate">
            {folder.name}
          </span>
          <Link
            to={folderPath(tree.companyUuid, folder.id)}
            aria-label={t('open_folder_page', { name: folder.name })}
            tabIndex={focused ? 0 : -1}
            onClick={(event) => {
              event.stopPropagation();
            }}
            onKeyDown={(event) => {
              event.stopPropagation();
            }}
            className="inline-flex size-6 shrink-0 items-center justify-center rounded text-zinc-500 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 hover:bg-zinc-200 focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-400 dark:hover:bg-zinc-700"
          >
            <Link2 className="size-3.5" aria-hidden="true" />
          </Link>
          {tree.canManageFolders && (
            <RowMenu
              label={t('folder_actions', { name: folder.name })}
              items={items}
              open={menuOpen}
              onOpenChange={setMenuOpen}
              tabbable={focused}
            />
          )}
        </>
      }
      group={
        info?.expanded ? (
          <>
            {node.folders.map((child) => (
              <FolderItem key={child.folder.id} node={child} />
            ))}
            {node.environments.map((environment) => (
              <EnvironmentItem key={environment.id} environment={environment} />
            ))}
          </>
        ) : undefined
      }
    />
  );
}

/** An environment: opens it, marks it favourite, and offers its menu. */
export function EnvironmentItem({ environment }: { readonly environment: Environment }) {
  const { t } = useTranslation();
  const tree = useSidebarTree();
  const dialogs = useContext(EnvironmentDialogsContext);
  const [menuOpen, setMenuOpen] = useState(false);
  const key = environmentKey(environment.id);
  const labelId = `sidebar-label-${key}`;
  const focused = tree.focusKey === key;
  const favorite = tree.favoriteIds.has(environment.id);
  const role = environment.user_permission?.role_environment;

  const items: RowMenuItem[] = [
    ...(dialogs && hasRole(role, 'complete_access')
      ? [
          {
            id: 'edit',
            label: t('edit_item'),
            onSelect: () => {
              dialogs.openEdit(environment);
            },
          },
        ]
      : []),
    ...(canManage(role)
      ? [
          {
            id: 'copy-link',
            label: t('copy_link'),
            onSelect: () => {
              void copyLink(
                `/c/${encodeURIComponent(tree.companyUuid)}/e/${encodeURIComponent(environment.uuid)}/k`,
                (text) => t(text),
              );
            },
          },
        ]
      : []),
    {
      id: 'favorite',
      label: favorite ? t('remove_from_favorites') : t('add_to_favorites'),
      onSelect: () => {
        tree.setFavorite(environment, !favorite);
      },
    },
    ...(dialogs && environment.can_manage === true
      ? [
          {
            id: 'delete',
            label: t('exclude_item'),
            danger: true,
            onSelect: () => {
              dialogs.confirmDelete(environment);
            },
          },
        ]
      : []),
  ];

  return (
    <TreeItem
      itemKey={key}
      item={{ kind: 'environment', id: environment.id }}
      labelId={labelId}
      selected={tree.selectedEnvironmentUuid === environment.uuid}
      testId={`sidebar-environment-${String(environment.id)}`}
      onActivate={() => {
        tree.openEnvironment(environment);
      }}
      onOpenMenu={() => {
        setMenuOpen(true);
      }}
      pointerHandlers={tree.hoverHandlers(environment.id)}
      row={
        <>
          <span className="invisible size-3.5 shrink-0" aria-hidden="true" />
          <EnvironmentIcon environment={environment} />
          <span id={labelId} className="min-w-0 flex-1 truncate">
            {environment.name}
          </span>
          <button
            type="button"
            aria-pressed={favorite}
            aria-label={t('favorite_environment', { name: environment.name })}
            tabIndex={focused ? 0 : -1}
            onClick={(event) => {
              event.stopPropagation();
              tree.setFavorite(environment, !favorite);
            }}
            onKeyDown={(event) => {
              event.stopPropagation();
            }}
            className={`inline-flex size-6 shrink-0 items-center justify-center rounded hover:bg-zinc-200 focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-700 ${
              favorite
                ? 'text-amber-500'
                : 'text-zinc-500 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100'
            }`}
          >
            <Star
              className="size-3.5"
              fill={favorite ? 'currentColor' : 'none'}
              aria-hidden="true"
            />
          </button>
          <RowMenu
            label={t('environment_actions', { name: environment.name })}
            items={items}
            open={menuOpen}
            onOpenChange={setMenuOpen}
            tabbable={focused}
          />
        </>
      }
    />
  );
}
