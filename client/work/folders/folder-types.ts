import { asEnvironmentList, isRecord, type Environment } from '../environments/environment-types';

/** One folder; `children` are its sub-folders in the same shape. */
export interface Folder {
  readonly id: number;
  readonly name: string;
  readonly emoji: string;
  readonly color: string;
  readonly parent_id: number | null;
  readonly children: readonly Folder[];
  readonly environments: readonly Environment[];
}

/** A folder's entry in the sidebar layout map. */
export interface FolderLayout {
  readonly position?: number;
  readonly is_open?: boolean;
  readonly sort?: Readonly<Record<string, number>>;
}

/**
 * The sidebar layout map: "folder_<id>" keys map to a FolderLayout (a bare number in older maps),
 * "ambiente_<id>" keys to the position of a root environment.
 */
export type SidebarStyle = Readonly<Record<string, FolderLayout | number>>;

/** The whole sidebar as GET /folder answers it. */
export interface SidebarAnswer {
  readonly folders: readonly Folder[];
  readonly environments: readonly Environment[];
  readonly favorite_environments: readonly Environment[];
  readonly sidebar_style: SidebarStyle;
}

function optionalId(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const id = Number(value);
  return Number.isFinite(id) ? id : null;
}

/** A folder record, bare or wrapped as `{folder: {...}}`; null when it has no usable id. */
export function asFolder(value: unknown): Folder | null {
  const record = isRecord(value) && isRecord(value.folder) ? value.folder : value;
  if (!isRecord(record)) return null;
  const id = optionalId(record.id);
  if (id === null) return null;
  return {
    id,
    name: typeof record.name === 'string' ? record.name : '',
    emoji: typeof record.emoji === 'string' ? record.emoji : '',
    color: typeof record.color === 'string' ? record.color : '',
    parent_id: optionalId(record.parent_id),
    children: asFolderList(record.children),
    environments: asEnvironmentList(record.environments),
  };
}

export function asFolderList(value: unknown): Folder[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const folder = asFolder(entry);
    return folder ? [folder] : [];
  });
}

/** The layout map as stored: an object, else empty. */
export function asSidebarStyle(value: unknown): SidebarStyle {
  if (typeof value === 'string') {
    try {
      return asSidebarStyle(JSON.parse(value));
    } catch {
      return {};
    }
  }
  return isRecord(value) ? (value as SidebarStyle) : {};
}

export function asSidebarAnswer(value: unknown): SidebarAnswer {
  const body = isRecord(value) ? value : {};
  return {
    folders: asFolderList(body.folders),
    environments: asEnvironmentList(body.environments),
    favorite_environments: asEnvironmentList(body.favorite_environments),
    sidebar_style: asSidebarStyle(body.sidebar_style),
  };
}

/** Every folder of a tree, depth first, with its depth (0 at the root). */
export function flattenFolders(
  folders: readonly Folder[],
  depth = 0,
): { folder: Folder; depth: number }[] {
  return folders.flatMap((folder) => [
    { folder, depth },
    ...flattenFolders(folder.children, depth + 1),
  ]);
}
