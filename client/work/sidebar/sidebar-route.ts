import { isFolderOpen, type NavigationRecord } from '../../core/shell/navigation-record';
import type { SidebarStyle } from '../folders/folder-types';
import {
  folderChain,
  folderKey,
  isFolderLayout,
  type OrderedSidebar,
  indexTree,
} from './sidebar-order';

/** What the address shows: a folder page or an environment (by uuid), with or without a company. */
export interface RouteTarget {
  readonly folderId: number | null;
  readonly environmentUuid: string | null;
}

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function routeTarget(pathname: string): RouteTarget {
  const segments = pathname.split('/').filter((segment) => segment !== '');
  const rest = segments[0] === 'c' ? segments.slice(2) : segments;
  const [kind, value] = rest;
  if (kind === 'f' && value !== undefined && /^\d+$/.test(value)) {
    return { folderId: Number(value), environmentUuid: null };
  }
  if (kind === 'e' && value !== undefined && value !== '') {
    return { folderId: null, environmentUuid: decoded(value) };
  }
  return { folderId: null, environmentUuid: null };
}

/** The folders the address is inside: the shown folder or environment's folder, and their ancestors. */
export function foldersOnRoute(tree: OrderedSidebar, target: RouteTarget): Set<number> {
  const index = indexTree(tree);
  if (target.folderId !== null) return new Set(folderChain(index, target.folderId));
  if (target.environmentUuid === null) return new Set();
  for (const [folderId, node] of index.folders) {
    if (node.environments.some((environment) => environment.uuid === target.environmentUuid)) {
      return new Set(folderChain(index, folderId));
    }
  }
  return new Set();
}

/** A folder shows open when the map or the local memory says so, else when the address is inside it. */
export function folderShowsOpen(
  folderId: number,
  style: SidebarStyle,
  record: NavigationRecord,
  routeFolders: ReadonlySet<number>,
): boolean {
  return isFolderOpen(folderId, style, record, routeFolders.has(folderId));
}

/** The map with a folder's open state stored; a bare-number entry becomes an object. */
export function withFolderOpen(style: SidebarStyle, folderId: number, open: boolean): SidebarStyle {
  const key = folderKey(folderId);
  const entry = style[key];
  const layout = isFolderLayout(entry)
    ? entry
    : typeof entry === 'number'
      ? { position: entry, sort: {} }
      : {};
  return { ...style, [key]: { ...layout, is_open: open } };
}
