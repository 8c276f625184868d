import type { Environment } from '../environments/environment-types';
import type { Folder, FolderLayout, SidebarAnswer, SidebarStyle } from '../folders/folder-types';

/** Where an entry without a stored position sorts: after every placed one. */
export const UNPLACED = 99999;
/** Folders are shown at depths 0 to 3; deeper sub-folders are left out. */
export const MAX_FOLDER_DEPTH = 3;

export const folderKey = (id: number) => `folder_${String(id)}`;
export const environmentKey = (id: number) => `ambiente_${String(id)}`;

/** One folder as the sidebar shows it, its sub-folders and environments in display order. */
export interface SidebarFolderNode {
  readonly folder: Folder;
  readonly depth: number;
  readonly parentId: number | null;
  readonly folders: readonly SidebarFolderNode[];
  readonly environments: readonly Environment[];
}

/** The sidebar tree in display order: root folders, then root environments. */
export interface OrderedSidebar {
  readonly folders: readonly SidebarFolderNode[];
  readonly environments: readonly Environment[];
}

export function isFolderLayout(value: unknown): value is FolderLayout {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** A root entry's position: a folder's `position` (or a bare number in older maps), an environment's number. */
export function rootPosition(style: SidebarStyle, key: string): number {
  const entry = style[key];
  if (isFolderLayout(entry)) return finite(entry.position) ?? UNPLACED;
  return finite(entry) ?? UNPLACED;
}

/** An entry's position inside a folder, from that folder's `sort`. */
export function positionInFolder(style: SidebarStyle, folderId: number, key: string): number {
  const entry = style[folderKey(folderId)];
  const sort = isFolderLayout(entry) ? entry.sort : undefined;
  return finite(sort?.[key]) ?? UNPLACED;
}

/** Sorted by position; equal positions keep the service's order. */
function byPosition<T>(items: readonly T[], position: (item: T) => number): T[] {
  return items
    .map((item, index) => ({ item, index, position: position(item) }))
    .sort((a, b) => a.position - b.position || a.index - b.index)
    .map(({ item }) => item);
}

function orderFolder(
  folder: Folder,
  depth: number,
  parentId: number | null,
  style: SidebarStyle,
): SidebarFolderNode {
  const children =
    depth < MAX_FOLDER_DEPTH
      ? byPosition(folder.children, (child) =>
          positionInFolder(style, folder.id, folderKey(child.id)),
        ).map((child) => orderFolder(child, depth + 1, folder.id, style))
      : [];
  return {
    folder,
    depth,
    parentId,
    folders: children,
    environments: byPosition(folder.environments, (environment) =>
      positionInFolder(style, folder.id, environmentKey(environment.id)),
    ),
  };
}

/** The tree of the sidebar answer in the order its layout map gives. */
export function orderSidebar(
  answer: Pick<SidebarAnswer, 'folders' | 'environments' | 'sidebar_style'>,
): OrderedSidebar {
  const style = answer.sidebar_style;
  return {
    folders: byPosition(answer.folders, (folder) => rootPosition(style, folderKey(folder.id))).map(
      (folder) => orderFolder(folder, 0, null, style),
    ),
    environments: byPosition(answer.environments, (environment) =>
      rootPosition(style, environmentKey(environment.id)),
    ),
  };
}

/** Left indentation of a row in pixels: 16 at the root and 18 more per level. */
export function rowIndent(level: number): number {
  return 16 + 18 * level;
}

/** Every folder node of the tree, depth first. */
export function folderNodes(tree: OrderedSidebar): SidebarFolderNode[] {
  const walk = (nodes: readonly SidebarFolderNode[]): SidebarFolderNode[] =>
    nodes.flatMap((node) => [node, ...walk(node.folders)]);
  return walk(tree.folders);
}

/** Where things sit in the tree: each folder's node and each environment's folder (null: root). */
export interface TreeIndex {
  readonly folders: ReadonlyMap<number, SidebarFolderNode>;
  readonly environmentFolder: ReadonlyMap<number, number | null>;
}

export function indexTree(tree: OrderedSidebar): TreeIndex {
  const folders = new Map<number, SidebarFolderNode>();
  const environmentFolder = new Map<number, number | null>();
  for (const environment of tree.environments) environmentFolder.set(environment.id, null);
  for (const node of folderNodes(tree)) {
    folders.set(node.folder.id, node);
    for (const environment of node.environments) {
      environmentFolder.set(environment.id, node.folder.id);
    }
  }
  return { folders, environmentFolder };
}

/** The folder and its ancestors, innermost first. */
export function folderChain(index: TreeIndex, folderId: number): number[] {
  const chain: number[] = [];
  let current = index.folders.get(folderId);
  while (current && !chain.includes(current.folder.id)) {
    chain.push(current.folder.id);
    current = current.parentId === null ? undefined : index.folders.get(current.parentId);
  }
  return chain;
}
