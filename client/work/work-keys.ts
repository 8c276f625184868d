/** Cache keys of the work area. Events refresh them by prefix (company first, then narrower). */
export const foldersKey = (companyId: number | string, userId: number | string) =>
  ['folders', String(companyId), String(userId)] as const;
export const folderByIdKey = (
  companyId: number | string,
  userId: number | string,
  folderId: number | string,
) => ['folder-by-id', String(companyId), String(userId), String(folderId)] as const;
export const environmentsKey = (companyId: number | string) =>
  ['environments', String(companyId)] as const;
export const environmentSearchKey = (companyId: number | string, term: string) =>
  ['environmentSearch', String(companyId), term] as const;
export const environmentMembersKey = (environmentId: number) =>
  ['environment-members', environmentId] as const;
export const environmentsByPermissionKey = (minRole: string) =>
  ['environments-by-permission', minRole] as const;
export const pipelinesKey = (environmentId: number) => ['pipelines-list', environmentId] as const;
export const viewsKey = (environmentId: number) => ['viewsPipelines', environmentId] as const;
export const environmentTagsKey = (environmentId: number) =>
  ['environment-tags', environmentId] as const;
export const environmentDefaultFilterKey = (environmentId: number) =>
  ['environment-default-filter', environmentId] as const;
/** Every company's member list for pickers and the share dialog's implicit members. */
export const companyUsersKey = (companyId: number | string) =>
  ['all-users', String(companyId)] as const;

/** Folders, environments and members are fresh for five minutes; members are kept thirty. */
export const WORK_STALE_MS = 5 * 60_000;
export const MEMBERS_GC_MS = 30 * 60_000;

/** Every section page of an environment's list, for writes that touch any of them. */
export const sectionListPrefix = (environmentId: number) =>
  ['pipeline-cards-by-column', environmentId] as const;
/**
 * A section's rows in the list (pages of 20 in the manual order, without search or filters), in
 * the per-section key's layout: section, first page, search, order, sortBy, filters, dates,
 * per_page, cursor.
 */
export const sectionListKey = (environmentId: number, sectionId: number) =>
  [...sectionListPrefix(environmentId), sectionId, 1, '', 'asc', 'sort', '{}', '', 20, ''] as const;
/** The company's items found by title, for the parent and target pickers (fresh one minute). */
export const allCardsKey = (companyId: number | string, search: string) =>
  ['allCards', String(companyId), search] as const;
