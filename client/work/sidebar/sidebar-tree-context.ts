import { createContext, useContext, type KeyboardEvent } from 'react';
import type { Environment } from '../environments/environment-types';
import type { FolderDialog } from '../folders/FolderDialogs';
import type { DropBand } from './sidebar-drop';
import type { TreeRow } from './tree-navigation';

/** What every row of the sidebar tree needs from the sidebar. */
export interface SidebarTreeContextValue {
  readonly rows: ReadonlyMap<string, TreeRow>;
  /** The row in the tab order (roving focus). */
  readonly focusKey: string | null;
  readonly onRowFocus: (key: string) => void;
  readonly onRowKeyDown: (key: string, event: KeyboardEvent<HTMLElement>) => void;
  readonly registerRow: (key: string, element: HTMLElement | null) => void;
  readonly toggleFolder: (folderId: number) => void;
  readonly openEnvironment: (environment: Environment) => void;
  readonly hoverHandlers: (environmentId: number) => {
    onPointerEnter: () => void;
    onPointerLeave: () => void;
  };
  readonly favoriteIds: ReadonlySet<number>;
  readonly setFavorite: (environment: Environment, favorite: boolean) => void;
  readonly selectedFolderId: number | null;
  readonly selectedEnvironmentUuid: string | null;
  readonly companyUuid: string;
  /** Plain company members do not get the folder menus. */
  readonly canManageFolders: boolean;
  readonly openFolderDialog: (dialog: FolderDialog) => void;
  /** The row under a drag and where on it. */
  readonly dropHint: { readonly key: string; readonly band: DropBand } | null;
  readonly dragging: boolean;
}

export const SidebarTreeContext = createContext<SidebarTreeContextValue | null>(null);

export function useSidebarTree(): SidebarTreeContextValue {
  const value = useContext(SidebarTreeContext);
  if (!value) throw new Error('sidebar rows must be rendered inside the sidebar tree');
  return value;
}
