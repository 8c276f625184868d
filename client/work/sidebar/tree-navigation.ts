import type { Environment } from '../environments/environment-types';
import {
  environmentKey,
  folderKey,
  type OrderedSidebar,
  type SidebarFolderNode,
} from './sidebar-order';

/** One visible row of the sidebar tree. */
export interface TreeRow {
  /** "folder_<id>" or "ambiente_<id>", as in the layout map. */
  readonly key: string;
  readonly kind: 'folder' | 'environment';
  readonly id: number;
  readonly label: string;
  /** 0 at the root. */
  readonly level: number;
  readonly parentKey: string | null;
  readonly expandable: boolean;
  readonly expanded: boolean;
  readonly position: number;
  readonly setSize: number;
}

/** The rows the tree shows, top to bottom, given which folders are open. */
export function visibleRows(
  tree: OrderedSidebar,
  isOpen: (folderId: number) => boolean,
): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (
    folders: readonly SidebarFolderNode[],
    environments: readonly Environment[],
    level: number,
    parentKey: string | null,
  ) => {
    const setSize = folders.length + environments.length;
    folders.forEach((node, index) => {
      const key = folderKey(node.folder.id);
      const expandable = node.folders.length + node.environments.length > 0;
      const expanded = expandable && isOpen(node.folder.id);
      rows.push({
        key,
        kind: 'folder',
        id: node.folder.id,
        label: node.folder.name,
        level,
        parentKey,
        expandable,
        expanded,
        position: index + 1,
        setSize,
      });
      if (expanded) walk(node.folders, node.environments, level + 1, key);
    });
    environments.forEach((environment, index) => {
      rows.push({
        key: environmentKey(environment.id),
        kind: 'environment',
        id: environment.id,
        label: environment.name,
        level,
        parentKey,
        expandable: false,
        expanded: false,
        position: folders.length + index + 1,
        setSize,
      });
    });
  };
  walk(tree.folders, tree.environments, 0, null);
  return rows;
}

export type TreeKeyAction =
  | { readonly kind: 'focus'; readonly key: string }
  | { readonly kind: 'expand' | 'collapse'; readonly key: string }
  | { readonly kind: 'activate'; readonly key: string };

/**
 * What a key does on the focused row, as the tree pattern has it: up and down move, Home and End
 * jump, right opens a closed folder or enters an open one, left closes an open folder or goes to
 * the parent, Enter activates, and a printable character moves to the next row starting with it.
 */
export function treeKeyAction(
  rows: readonly TreeRow[],
  currentKey: string,
  key: string,
): TreeKeyAction | null {
  const index = rows.findIndex((row) => row.key === currentKey);
  const row = rows[index];
  if (!row) return null;
  const focus = (target: TreeRow | undefined): TreeKeyAction | null =>
    target ? { kind: 'focus', key: target.key } : null;

  switch (key) {
    case 'ArrowDown':
      return focus(rows[index + 1]);
    case 'ArrowUp':
      return focus(rows[index - 1]);
    case 'Home':
      return focus(rows[0]);
    case 'End':
      return focus(rows[rows.length - 1]);
    case 'ArrowRight':
      if (!row.expandable) return null;
      return row.expanded ? focus(rows[index + 1]) : { kind: 'expand', key: row.key };
    case 'ArrowLeft':
      if (row.expanded) return { kind: 'collapse', key: row.key };
      return focus(rows.find((other) => other.key === row.parentKey));
    case 'Enter':
      return { kind: 'activate', key: row.key };
    default:
      break;
  }
  if (key.length !== 1 || key.trim() === '') return null;
  const letter = key.toLocaleLowerCase();
  const after = [...rows.slice(index + 1), ...rows.slice(0, index)];
  return focus(after.find((other) => other.label.toLocaleLowerCase().startsWith(letter)));
}
