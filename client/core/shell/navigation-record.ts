/**
 * The navigation record kept per user and company: where the user was last, and how each
 * environment and folder was left.
 */
export type EnvironmentView = 'k' | 'list';

export interface NavigationRecord {
  readonly version: 1;
  readonly updatedAt: string;
  readonly lastMainRoute?: string;
  readonly lastEnvironmentViewByEnvUuid: Readonly<Record<string, EnvironmentView>>;
  readonly openFoldersById: Readonly<Record<string, boolean>>;
}

export interface NavigationPatch {
  readonly lastMainRoute?: string;
  readonly lastEnvironmentViewByEnvUuid?: Readonly<Record<string, EnvironmentView>>;
  readonly openFoldersById?: Readonly<Record<string, boolean>>;
}

export const navigationRecordKey = (userId: number | string, companyId: number | string) =>
  `layout_nav_v1_${String(userId)}_${String(companyId)}`;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function freshRecord(): NavigationRecord {
  return {
    version: 1,
    updatedAt: new Date(0).toISOString(),
    lastEnvironmentViewByEnvUuid: {},
    openFoldersById: {},
  };
}

function keepEntries<T>(value: unknown, accept: (entry: unknown) => entry is T): Record<string, T> {
  const kept: Record<string, T> = {};
  if (!isRecord(value)) return kept;
  for (const [key, entry] of Object.entries(value)) if (accept(entry)) kept[key] = entry;
  return kept;
}

const isView = (value: unknown): value is EnvironmentView => value === 'k' || value === 'list';
const isBool = (value: unknown): value is boolean => typeof value === 'boolean';

/** Reads a stored record, tolerating damage: what cannot be read is dropped. */
export function parseNavigationRecord(raw: string | null): NavigationRecord {
  if (raw === null) return freshRecord();
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return freshRecord();
  }
  if (!isRecord(value)) return freshRecord();
  return {
    version: 1,
    updatedAt: typeof value.updatedAt === 'string' ? value.updatedAt : freshRecord().updatedAt,
    ...(typeof value.lastMainRoute === 'string' ? { lastMainRoute: value.lastMainRoute } : {}),
    lastEnvironmentViewByEnvUuid: keepEntries(value.lastEnvironmentViewByEnvUuid, isView),
    openFoldersById: keepEntries(value.openFoldersById, isBool),
  };
}

/** True when the record already holds every value of the patch. */
export function holdsPatch(record: NavigationRecord, patch: NavigationPatch): boolean {
  if (patch.lastMainRoute !== undefined && record.lastMainRoute !== patch.lastMainRoute) {
    return false;
  }
  for (const [uuid, view] of Object.entries(patch.lastEnvironmentViewByEnvUuid ?? {})) {
    if (record.lastEnvironmentViewByEnvUuid[uuid] !== view) return false;
  }
  for (const [id, open] of Object.entries(patch.openFoldersById ?? {})) {
    if (record.openFoldersById[id] !== open) return false;
  }
  return true;
}

/** Merges the patch into the record (maps entry by entry), with version 1 and a new date. */
export function mergeNavigationRecord(
  record: NavigationRecord,
  patch: NavigationPatch,
  now: Date,
): NavigationRecord {
  return {
    ...record,
    ...(patch.lastMainRoute !== undefined ? { lastMainRoute: patch.lastMainRoute } : {}),
    version: 1,
    updatedAt: now.toISOString(),
    lastEnvironmentViewByEnvUuid: {
      ...record.lastEnvironmentViewByEnvUuid,
      ...patch.lastEnvironmentViewByEnvUuid,
    },
    openFoldersById: { ...record.openFoldersById, ...patch.openFoldersById },
  };
}

export function readNavigationRecord(
  storage: Pick<Storage, 'getItem'>,
  key: string,
): NavigationRecord {
  try {
    return parseNavigationRecord(storage.getItem(key));
  } catch {
    return freshRecord();
  }
}

/** Merges and stores the patch; nothing is written when the record already holds it. */
export function writeNavigationRecord(
  storage: Pick<Storage, 'getItem' | 'setItem'>,
  key: string,
  patch: NavigationPatch,
  now: Date = new Date(),
): boolean {
  const record = readNavigationRecord(storage, key);
  if (holdsPatch(record, patch)) return false;
  try {
    storage.setItem(key, JSON.stringify(mergeNavigationRecord(record, patch, now)));
    return true;
  } catch {
    return false;
  }
}

/** The path without query and fragment, and without trailing slashes unless it is "/". */
export function normalisePath(path: string): string {
  const bare = path.split(/[?#]/, 1)[0] ?? '';
  const trimmed = bare.replace(/\/+$/, '');
  return trimmed === '' ? '/' : trimmed;
}

const COMPANY_PAGES = new Set(['inbox', 'notification', 'notes', 'calendar', 'graphics']);

/**
 * What a path inside a company changes in the record: the pages worth returning to become
 * `lastMainRoute`; an environment's board or list also sets that environment's view; an item open
 * over the board or as a page counts as its environment's board.
 */
export function navigationPatchFor(path: string): NavigationPatch | null {
  const normalised = normalisePath(path);
  const segments = normalised.split('/').slice(1);
  if (segments[0] !== 'c' || segments[1] === undefined || segments[1] === '') return null;
  const company = `/c/${segments[1]}`;
  const rest = segments.slice(2);

  if (rest.length === 0) return { lastMainRoute: company };
  if (rest.length === 1 && COMPANY_PAGES.has(rest[0] ?? '')) return { lastMainRoute: normalised };
  if (rest.length === 2 && rest[0] === 'f' && rest[1] !== '') return { lastMainRoute: normalised };
  if (rest[0] !== 'e' || rest[1] === undefined || rest[1] === '') return null;

  const environment = rest[1];
  const after = rest.slice(2);
  let view: EnvironmentView | null = null;
  if (after.length === 1 && isView(after[0])) view = after[0];
  const itemView = after[0] === 't' && after.length === 3 && after[1] !== '';
  if (itemView && (after[2] === 'k' || after[2] === 'card')) view = 'k';
  if (view === null) return null;
  return {
    lastMainRoute: `${company}/e/${environment}/${view}`,
    lastEnvironmentViewByEnvUuid: { [decodeSafe(environment)]: view },
  };
}

function decodeSafe(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** The view of `lastMainRoute` when it is an environment's board or list. */
export function viewOfRoute(route: string | undefined): EnvironmentView | null {
  const match = route ? /\/e\/[^/]+\/(k|list)$/.exec(route) : null;
  return match?.[1] === 'k' || match?.[1] === 'list' ? match[1] : null;
}

/**
 * Where a link to an environment goes: its remembered view, else the view of `lastMainRoute`,
 * else the board.
 */
export function environmentLink(
  companyUuid: string,
  environmentUuid: string,
  record: NavigationRecord,
): string {
  const view =
    record.lastEnvironmentViewByEnvUuid[environmentUuid] ??
    viewOfRoute(record.lastMainRoute) ??
    'k';
  return `/c/${encodeURIComponent(companyUuid)}/e/${encodeURIComponent(environmentUuid)}/${view}`;
}

/**
 * Whether a folder shows open: the service's sidebar style when the folder list carries one,
 * else the record, else open exactly when the current path is inside the folder.
 */
export function isFolderOpen(
  folderId: string | number,
  serverStyle: Readonly<Record<string, unknown>> | null | undefined,
  record: NavigationRecord,
  pathInsideFolder: boolean,
): boolean {
  const fromServer = serverStyle?.[`folder_${String(folderId)}`];
  if (isRecord(fromServer) && typeof fromServer.is_open === 'boolean') return fromServer.is_open;
  const stored = record.openFoldersById[String(folderId)];
  return stored ?? pathInsideFolder;
}
