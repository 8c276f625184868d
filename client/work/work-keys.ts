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

/** An environment's labels for the item label menu. */
export const labelsCardKey = (environmentId: number) => ['labels-card', environmentId] as const;
/** The company's items searched by title (pickers of parents and targets). */
export const allCardsKey = (companyId: number | string, search: string) =>
  ['allCards', String(companyId), search] as const;
export const cardWpStatusKey = (cardId: number) => ['cardWpStatus', cardId] as const;
/** An item's detail answer `{card}`, by uuid. */
export const cardDetailKey = (uuid: string) => ['cardDataV2', uuid] as const;
/** The board of an environment, every section's first page; narrower keys follow the id. */
export const environmentBoardKey = (environmentId: number) =>
  ['environment-board', environmentId] as const;

/** How a section's items are asked for: search, order and filters of the screen. */
export interface SectionQuery {
  readonly search: string;
  readonly order: 'asc' | 'desc';
  readonly sortBy: string;
  readonly filters: Readonly<Record<string, unknown>>;
  readonly dates: string;
  readonly perPage: number;
}

export const DEFAULT_SECTION_QUERY: SectionQuery = {
  search: '',
  order: 'asc',
  sortBy: 'sort',
  filters: {},
  dates: '',
  perPage: 20,
};

/** Every cached page list of one section (any query). */
export const sectionCardsPrefix = (environmentId: number, sectionId: number) =>
  ['pipeline-cards-by-column', environmentId, sectionId] as const;
/** A section's pages (an infinite query from page 1) for one query of the screen. */
export const sectionCardsKey = (
  environmentId: number,
  sectionId: number,
  query: SectionQuery = DEFAULT_SECTION_QUERY,
) =>
  [
    ...sectionCardsPrefix(environmentId, sectionId),
    1,
    query.search,
    query.order,
    query.sortBy,
    query.filters,
    query.dates,
    query.perPage,
    null,
  ] as const;

export const LABELS_CARD_STALE_MS = 5 * 60_000;
export const ALL_CARDS_STALE_MS = 60_000;
export const SECTION_CARDS_STALE_MS = 60_000;

/** An environment's custom-field definitions (fresh for a minute, not reloaded on focus). */
export const fieldDefinitionsKey = (environmentId: number) => ['inputs', environmentId] as const;
export const relationCandidatesKey = (environmentId: number, search: string, page: number) =>
  ['relationInputCards', environmentId, search, page] as const;
export const subtaskColumnsKey = (environmentId: number) =>
  ['show-input-task', environmentId] as const;
export const emptyFieldsHiddenKey = (environmentId: number) =>
  ['hiddeninputnull', environmentId] as const;
export const FIELD_DEFINITIONS_STALE_MS = 60_000;
/** An item's custom-field values and files, as the side sheet edits them. */
export const cardFieldValuesKey = (cardId: number) => ['card-inputs', cardId] as const;
