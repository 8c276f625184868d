import { flattenFolders, type Folder } from '../../folders/folder-types';

/** One folder as a picker lists it. */
export interface FolderOption {
  readonly id: number;
  readonly name: string;
  readonly emoji: string;
  readonly depth: number;
  /** The names from the root down to this folder, joined by " / ". */
  readonly path: string;
}

/** Every folder of the tree, depth first, with its depth and path. */
export function folderTreeOptions(folders: readonly Folder[]): FolderOption[] {
  const pathOf = new Map<number, string>();
  return flattenFolders(folders).map(({ folder, depth }) => {
    const parentPath = folder.parent_id === null ? undefined : pathOf.get(folder.parent_id);
    const path =
      depth > 0 && parentPath !== undefined ? `${parentPath} / ${folder.name}` : folder.name;
    pathOf.set(folder.id, path);
    return { id: folder.id, name: folder.name, emoji: folder.emoji, depth, path };
  });
}

/** Only the top-level folders. */
export function topLevelOptions(folders: readonly Folder[]): FolderOption[] {
  return folders.map((folder) => ({
    id: folder.id,
    name: folder.name,
    emoji: folder.emoji,
    depth: 0,
    path: folder.name,
  }));
}

const folded = (text: string) =>
  text
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .toLowerCase()
    .trim();

/** The options whose `field` holds the term, ignoring case and accents; all for a blank term. */
export function filterOptions(
  options: readonly FolderOption[],
  term: string,
  field: 'name' | 'path',
): FolderOption[] {
  const wanted = folded(term);
  if (wanted === '') return [...options];
  return options.filter((option) => folded(option[field]).includes(wanted));
}

/** Picking the chosen folder again clears the choice. */
export function toggledFolder(current: number | null, picked: number): number | null {
  return current === picked ? null : picked;
}
