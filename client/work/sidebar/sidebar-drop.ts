import type { FolderLayout, SidebarStyle } from '../folders/folder-types';
import {
  environmentKey,
  folderKey,
  indexTree,
  isFolderLayout,
  type OrderedSidebar,
  type SidebarFolderNode,
} from './sidebar-order';

/** What is dragged, and what it can be dropped on (rows, or the zone under the root folders). */
export interface DragItem {
  readonly kind: 'folder' | 'environment';
  readonly id: number;
}
export type DropTarget = DragItem | { readonly kind: 'root-dropzone' };

/** Where on the target row the pointer is. */
export type DropBand = 'before' | 'into' | 'after';

/** What a drop does: nothing, a new layout map to store, or filing an environment. */
export type DropOutcome =
  | { readonly kind: 'none' }
  | { readonly kind: 'layout'; readonly style: SidebarStyle }
  | {
      readonly kind: 'file';
      readonly environmentId: number;
      readonly targetFolderId: number | null;
      readonly position: number;
    };

export interface DropInput {
  readonly tree: OrderedSidebar;
  readonly style: SidebarStyle;
  readonly source: DragItem;
  readonly target: DropTarget;
  readonly band: DropBand;
  /** The open state the sidebar shows for a folder, when it holds one of its own. */
  readonly currentOpen: (folderId: number) => boolean | undefined;
}

/**
 * The band of a row that the pointer is in, from its height fraction (0 top, 1 bottom): on a
 * folder row the middle half (25 % to 75 %) drops into it; otherwise the upper half drops before
 * and the lower half after.
 */
export function dropBand(targetKind: DropTarget['kind'], fraction: number): DropBand {
  if (targetKind === 'folder' && fraction >= 0.25 && fraction <= 0.75) return 'into';
  return fraction < 0.5 ? 'before' : 'after';
}

const NONE: DropOutcome = { kind: 'none' };

function moved<T>(list: readonly T[], from: number, to: number): T[] {
  const copy = [...list];
  const [item] = copy.splice(from, 1);
  if (item !== undefined) copy.splice(to, 0, item);
  return copy;
}

/** A folder's entry as an object: a bare number in older maps is its root position. */
function layoutOf(entry: unknown): FolderLayout | undefined {
  if (isFolderLayout(entry)) return entry;
  if (typeof entry === 'number') return { position: entry };
  return undefined;
}

function storedOpen(entry: unknown): boolean | undefined {
  const layout = layoutOf(entry);
  return typeof layout?.is_open === 'boolean' ? layout.is_open : undefined;
}

/** A takes B's place in a list of ids; null when either is missing or they are the same. */
function takePlace(ids: readonly number[], a: number, b: number): number[] | null {
  const from = ids.indexOf(a);
  const to = ids.indexOf(b);
  if (from < 0 || to < 0 || from === to) return null;
  return moved(ids, from, to);
}

function reorderRootFolders(input: DropInput, a: number, b: number): DropOutcome {
  const ids = takePlace(
    input.tree.folders.map((node) => node.folder.id),
    a,
    b,
  );
  if (!ids) return NONE;
  const style: Record<string, FolderLayout | number> = { ...input.style };
  ids.forEach((id, position) => {
    const key = folderKey(id);
    const layout = layoutOf(style[key]);
    style[key] = {
      ...layout,
      position,
      is_open: input.currentOpen(id) ?? storedOpen(style[key]) ?? false,
      sort: layout?.sort ?? {},
    };
  });
  return { kind: 'layout', style };
}

function reorderRootEnvironments(input: DropInput, a: number, b: number): DropOutcome {
  const ids = takePlace(
    input.tree.environments.map((environment) => environment.id),
    a,
    b,
  );
  if (!ids) return NONE;
  const style: Record<string, FolderLayout | number> = { ...input.style };
  ids.forEach((id, position) => {
    style[environmentKey(id)] = position;
  });
  return { kind: 'layout', style };
}

function reorderInFolder(
  input: DropInput,
  folder: SidebarFolderNode,
  a: number,
  b: number,
): DropOutcome {
  const ids = takePlace(
    folder.environments.map((environment) => environment.id),
    a,
    b,
  );
  if (!ids) return NONE;
  const key = folderKey(folder.folder.id);
  const layout = layoutOf(input.style[key]);
  const sort: Record<string, number> = { ...layout?.sort };
  ids.forEach((id, position) => {
    sort[environmentKey(id)] = position;
  });
  return {
    kind: 'layout',
    style: {
      ...input.style,
      [key]: {
        ...layout,
        is_open: input.currentOpen(folder.folder.id) ?? storedOpen(input.style[key]) ?? true,
        sort,
      },
    },
  };
}

function environmentsWithout(
  environments: readonly { readonly id: number }[],
  id: number,
): number[] {
  return environments.map((environment) => environment.id).filter((other) => other !== id);
}

function dropEnvironment(input: DropInput, a: number): DropOutcome {
  const index = indexTree(input.tree);
  const from = index.environmentFolder.get(a);
  if (from === undefined) return NONE;
  const { target } = input;
  const file = (targetFolderId: number | null, position: number): DropOutcome => ({
    kind: 'file',
    environmentId: a,
    targetFolderId,
    position,
  });

  if (target.kind === 'root-dropzone') {
    return file(null, environmentsWithout(input.tree.environments, a).length);
  }
  if (target.kind === 'folder') {
    const node = index.folders.get(target.id);
    return node ? file(node.folder.id, environmentsWithout(node.environments, a).length) : NONE;
  }
  const to = index.environmentFolder.get(target.id);
  if (to === undefined) return NONE;
  if (from === null && to === null) return reorderRootEnvironments(input, a, target.id);
  if (from !== null && from === to) {
    const node = index.folders.get(from);
    return node ? reorderInFolder(input, node, a, target.id) : NONE;
  }
  const siblings =
    to === null ? input.tree.environments : (index.folders.get(to)?.environments ?? []);
  const remaining = environmentsWithout(siblings, a);
  const position = remaining.indexOf(target.id);
  return file(to, position < 0 ? remaining.length : position);
}

/** The keys of a list in display order: sub-folders, then environments. */
function listKeys(
  folders: readonly SidebarFolderNode[],
  environments: readonly { readonly id: number }[],
): string[] {
  return [
    ...folders.map((node) => folderKey(node.folder.id)),
    ...environments.map((environment) => environmentKey(environment.id)),
  ];
}

function without<T extends object>(record: T, key: string): T {
  return Object.fromEntries(Object.entries(record).filter(([name]) => name !== key)) as T;
}

/** Drops a folder's key from the root list and from every folder's `sort`. */
function withoutFolderKey(style: SidebarStyle, key: string): Record<string, FolderLayout | number> {
  const result: Record<string, FolderLayout | number> = {};
  for (const [name, entry] of Object.entries(style)) {
    if (name === key) {
      // Its own entry keeps its open state and `sort`; a bare number was only a root position.
      if (isFolderLayout(entry)) result[name] = without(entry, 'position');
    } else if (isFolderLayout(entry) && entry.sort && key in entry.sort) {
      result[name] = { ...entry, sort: without(entry.sort, key) };
    } else {
      result[name] = entry;
    }
  }
  return result;
}

function placeFolder(input: DropInput, a: number): DropOutcome {
  const index = indexTree(input.tree);
  const { target, band } = input;
  const moving = folderKey(a);
  const style = withoutFolderKey(input.style, moving);
  const rootKeys = listKeys(input.tree.folders, input.tree.environments).filter(
    (key) => key !== moving,
  );

  // The receiving list (null: the root) and A's index in it.
  let receiver: number | null = null;
  let keys: string[];
  let at: number;
  if (target.kind === 'root-dropzone') {
    keys = rootKeys;
    at = keys.length;
  } else {
    const targetNode = target.kind === 'folder' ? index.folders.get(target.id) : undefined;
    if (target.kind === 'folder' && !targetNode) return NONE;
    if (targetNode && band === 'into') {
      receiver = targetNode.folder.id;
      keys = listKeys(targetNode.folders, targetNode.environments).filter((key) => key !== moving);
      at = 0;
    } else {
      const holder =
        target.kind === 'folder'
          ? (targetNode?.parentId ?? null)
          : index.environmentFolder.get(target.id);
      if (holder === undefined) return NONE;
      receiver = holder;
      const holderNode = holder === null ? undefined : index.folders.get(holder);
      keys = holderNode
        ? listKeys(holderNode.folders, holderNode.environments).filter((key) => key !== moving)
        : rootKeys;
      const targetKey = target.kind === 'folder' ? folderKey(target.id) : environmentKey(target.id);
      const targetAt = keys.indexOf(targetKey);
      if (targetAt < 0) return NONE;
      at = band === 'after' ? targetAt + 1 : targetAt;
    }
  }
  keys.splice(at, 0, moving);

  if (receiver === null) {
    keys.forEach((key, position) => {
      const entry = style[key];
      style[key] = isFolderLayout(entry) ? { ...entry, position } : position;
    });
  } else {
    const holderKey = folderKey(receiver);
    const layout = layoutOf(style[holderKey]) ?? { is_open: true, sort: {} };
    const sort: Record<string, number> = { ...layout.sort };
    keys.forEach((key, position) => {
      sort[key] = position;
    });
    style[holderKey] = { is_open: true, ...layout, sort };
  }

  for (const [key, entry] of Object.entries(style)) {
    if (key.startsWith('folder_') && typeof entry === 'number') {
      style[key] = { is_open: true, position: entry, sort: {} };
    }
  }
  return { kind: 'layout', style };
}

/** What dropping `source` on `target` does, by the sidebar's five drop rules. */
export function planDrop(input: DropInput): DropOutcome {
  const { source, target } = input;
  if (target.kind === source.kind && target.id === source.id) return NONE;
  if (source.kind === 'environment') return dropEnvironment(input, source.id);

  const index = indexTree(input.tree);
  const node = index.folders.get(source.id);
  if (!node) return NONE;
  const sourceAtRoot = node.parentId === null;
  if (sourceAtRoot && target.kind === 'folder' && index.folders.get(target.id)?.parentId === null) {
    return reorderRootFolders(input, source.id, target.id);
  }
  if (
    sourceAtRoot &&
    target.kind === 'environment' &&
    index.environmentFolder.get(target.id) === null
  ) {
    return NONE;
  }
  return placeFolder(input, source.id);
}
