import { MAX_FOLDER_DEPTH } from '../sidebar/sidebar-order';
import { flattenFolders, type Folder } from './folder-types';

/** Text as search boxes compare it: lower-cased, without accents, trimmed. */
export function searchText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .toLowerCase()
    .trim();
}

export function matchesSearch(name: string, term: string): boolean {
  return searchText(name).includes(searchText(term));
}

/** A folder anywhere in a tree, by id. */
export function findFolder(folders: readonly Folder[], id: number): Folder | null {
  return flattenFolders(folders).find((entry) => entry.folder.id === id)?.folder ?? null;
}

/** How many levels of sub-folders hang under a folder (0 without any). */
function height(folder: Folder): number {
  return folder.children.reduce((most, child) => Math.max(most, 1 + height(child)), 0);
}

export interface MoveTarget {
  readonly folder: Folder;
  readonly depth: number;
  /** The folder names from the root down to it, joined by " / ". */
  readonly path: string;
}

/**
 * Where a folder may be moved: every folder except itself and its descendants, and except those
 * under which it, with its sub-folders, would sink deeper than the sidebar shows.
 */
export function moveTargets(folders: readonly Folder[], movingId: number): MoveTarget[] {
  const moving = findFolder(folders, movingId);
  const below = moving ? height(moving) : 0;
  const targets: MoveTarget[] = [];
  const walk = (nodes: readonly Folder[], depth: number, trail: readonly string[]) => {
    for (const folder of nodes) {
      if (folder.id === movingId) continue;
      const path = [...trail, folder.name];
      if (depth + 1 + below <= MAX_FOLDER_DEPTH) {
        targets.push({ folder, depth, path: path.join(' / ') });
      }
      walk(folder.children, depth + 1, path);
    }
  };
  walk(folders, 0, []);
  return targets;
}

/** Whether a folder at this depth may receive a sub-folder the sidebar still shows. */
export function canHoldSubfolder(depth: number): boolean {
  return depth < MAX_FOLDER_DEPTH;
}
