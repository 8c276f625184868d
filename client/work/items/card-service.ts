import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import {
  asCard,
  asSectionPage,
  isRecord,
  positiveId,
  type Card,
  type Priority,
  type SectionPage,
} from './card-types';

/** Requests of work items. Every failure becomes a ServiceError; placeholders are never sent. */

export interface CreateCardBody {
  readonly title: string;
  readonly description?: string;
  readonly user_id?: number | null;
  readonly pipeline_id: number | null;
  readonly environment_id: number | null;
  readonly parent_card_id?: number | null;
  readonly checklist?: 0 | 1;
  readonly top: boolean;
  readonly annotation?: string;
  readonly responsables?: readonly number[];
  readonly due_date?: string | null;
  readonly date?: string | null;
  readonly refresh_pipeline?: boolean;
  readonly list_page?: number;
  readonly list_per_page?: number;
  readonly list_order?: string;
  readonly list_sort_by?: string;
  readonly search?: string;
  readonly filters?: Record<string, unknown>;
  readonly subtasks?: readonly unknown[];
  readonly comments?: readonly unknown[];
  readonly label_card_ids?: readonly number[];
  readonly inputs?: readonly unknown[];
}

export interface CreateCardAnswer {
  readonly card: Card | null;
  /** The section's refreshed first page, when the answer carries it. */
  readonly firstPage: SectionPage | null;
}

export interface CreatePrivateCardBody {
  readonly title: string;
  readonly description: string;
  readonly priority: Priority | null;
  /** "yyyy-MM-dd", or empty without a day. */
  readonly date: string;
  readonly enterprise_id: number;
  readonly user_id: number;
}

/** Fields of the general update; only the changed keys are sent. */
export type CardUpdateBody = Partial<{
  title: string;
  email: string;
  phone: string;
  description: string;
  user_id: number;
  pipeline_id: number;
  date_conclusion: string | null;
  priority: Priority | null;
  parent_card_id: number | null;
  date: string | null;
  due_date: string | null;
  sort: number;
  mentions: readonly number[];
}>;

export interface UpdateDatesBody {
  readonly start_date: string | null;
  readonly end_date: string | null;
  readonly date: string | null;
  readonly due_date: string | null;
}

export interface FinishBody {
  readonly card_id: number;
  readonly date_conclusion: string | null;
  readonly progress: string | null;
}

export interface MoveEnvironmentBody {
  readonly card_id: number;
  readonly pipeline_id: number;
  readonly destination_environment_id: number;
}

export interface AllCardsPage {
  readonly data: readonly Card[];
  readonly next_page_url: string | null;
  readonly current_page: number;
}

export interface EnvironmentSections {
  readonly id: number;
  readonly name: string;
  readonly pipelines: readonly { readonly id: number; readonly name: string }[];
}

export interface BulkAnswer {
  readonly success_ids: readonly number[];
  readonly failed: readonly { readonly id: number; readonly message: string }[];
  /** Changed items some bulk answers carry (`succeeded`, bare or under `data`). */
  readonly succeeded: readonly Card[];
}

export type BulkMode = 'add' | 'remove';

const UPDATE_SKIP_LOG = '[updatedCardData] Skipping PUT — card has temporary/invalid id:';
const BULK_DELETE_SKIP_LOG =
  '[bulkDeleteCards] Skipping — no valid card_ids after filtering temp IDs';
const RELATION_SKIP_LOG = '[getWithRelation] called without a valid card_id';

/** Raised locally instead of sending a request for a placeholder. */
export class PlaceholderRequestError extends Error {
  constructor(readonly id: unknown) {
    super(`not sent for the placeholder ${String(id)}`);
    this.name = 'PlaceholderRequestError';
  }
}

function requireId(id: unknown, log?: string): number {
  const real = positiveId(id);
  if (real === null) {
    if (log) console.warn(log, id);
    throw new PlaceholderRequestError(id);
  }
  return real;
}

const path = (id: number) => String(id);

function cardOf(body: unknown): Card | null {
  return asCard(isRecord(body) && isRecord(body.card) ? body.card : body);
}

function positiveIds(ids: readonly unknown[]): number[] {
  return ids.flatMap((id) => {
    const real = positiveId(id);
    return real === null ? [] : [real];
  });
}

export function asBulkAnswer(body: unknown): BulkAnswer {
  const record = isRecord(body) ? body : {};
  const succeededRaw = isRecord(record.succeeded) ? record.succeeded.data : record.succeeded;
  const failed = Array.isArray(record.failed)
    ? record.failed.flatMap((entry) =>
        isRecord(entry) && positiveId(entry.id) !== null
          ? [
              {
                id: positiveId(entry.id) ?? 0,
                message: typeof entry.message === 'string' ? entry.message : '',
              },
            ]
          : [],
      )
    : [];
  return {
    success_ids: Array.isArray(record.success_ids) ? positiveIds(record.success_ids) : [],
    failed,
    succeeded: Array.isArray(succeededRaw)
      ? succeededRaw.flatMap((entry) => {
          const card = asCard(entry);
          return card ? [card] : [];
        })
      : [],
  };
}

function asAllCardsPage(body: unknown): AllCardsPage {
  const inner = isRecord(body) && isRecord(body.card) ? body.card : body;
  const record = isRecord(inner) ? inner : {};
  return {
    data: Array.isArray(record.data)
      ? record.data.flatMap((entry) => {
          const card = asCard(entry);
          return card ? [card] : [];
        })
      : [],
    next_page_url: typeof record.next_page_url === 'string' ? record.next_page_url : null,
    current_page: positiveId(record.current_page) ?? 1,
  };
}

function asEnvironmentSections(body: unknown): EnvironmentSections[] {
  const list: unknown = isRecord(body) ? body.environment : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry) => {
    if (!isRecord(entry) || positiveId(entry.id) === null) return [];
    const pipelines = Array.isArray(entry.pipelines) ? entry.pipelines : [];
    return [
      {
        id: positiveId(entry.id) ?? 0,
        name: typeof entry.name === 'string' ? entry.name : '',
        pipelines: pipelines.flatMap((section) =>
          isRecord(section) && positiveId(section.id) !== null
            ? [
                {
                  id: positiveId(section.id) ?? 0,
                  name: typeof section.name === 'string' ? section.name : '',
                },
              ]
            : [],
        ),
      },
    ];
  });
}

/** `pipeline_data.card_pivot`, or `pipeline_data` itself, when it is a page. */
export function firstPageOf(body: unknown): SectionPage | null {
  const data = isRecord(body) ? body.pipeline_data : undefined;
  if (!isRecord(data)) return null;
  const page = isRecord(data.card_pivot) ? data.card_pivot : data;
  return Array.isArray(page.data) ? asSectionPage(page) : null;
}

const bodyOf = async (request: Promise<{ data: unknown }>): Promise<unknown> =>
  (await request).data;

export const cardService = {
  create: (body: CreateCardBody): Promise<CreateCardAnswer> =>
    serviceCall(async () => {
      const parent = body.parent_card_id == null ? null : Math.abs(body.parent_card_id);
      const answer = await bodyOf(apiClient.post('/card', { ...body, parent_card_id: parent }));
      return { card: cardOf(answer), firstPage: firstPageOf(answer) };
    }),

  createPrivate: (body: CreatePrivateCardBody): Promise<Card | null> =>
    serviceCall(async () =>
      cardOf(await bodyOf(apiClient.post('/card/create-private-card', { ...body, sort: 0 }))),
    ),

  /** The older detail form. */
  get: (id: number): Promise<Card | null> =>
    serviceCall(async () => cardOf(await bodyOf(apiClient.get(`/card/${path(requireId(id))}`)))),

  getWithRelation: (id: unknown): Promise<Card | null> => {
    const real = requireId(id, RELATION_SKIP_LOG);
    return serviceCall(async () =>
      cardOf(await bodyOf(apiClient.get(`/card/get-with-relatition/${path(real)}`))),
    );
  },

  update: (id: unknown, body: CardUpdateBody): Promise<Card | null> => {
    const real = requireId(id, UPDATE_SKIP_LOG);
    const parent = body.parent_card_id;
    const sent = parent == null ? body : { ...body, parent_card_id: Math.abs(parent) };
    return serviceCall(async () =>
      cardOf(await bodyOf(apiClient.put(`/card/${path(real)}`, sent))),
    );
  },

  updateContent: (cardId: number, content: string, mentions?: readonly number[]) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.put('/card/content', {
          card_id: requireId(cardId),
          content,
          ...(mentions && mentions.length > 0 ? { mentions } : {}),
        }),
      ),
    ),

  updateAnnotation: (cardId: number, annotation: string) =>
    serviceCall(async () =>
      bodyOf(apiClient.put('/card/annotation', { card_id: requireId(cardId), annotation })),
    ),

  updatePriority: (cardId: number, priority: Priority | null, parentCardId: number | null) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.put('/card/priority', {
          card_id: requireId(cardId),
          priority,
          parent_card_id: parentCardId === null ? null : Math.abs(parentCardId),
        }),
      ),
    ),

  updateDates: (id: number, body: UpdateDatesBody) =>
    serviceCall(async () =>
      bodyOf(apiClient.put(`/card/${path(requireId(id))}/subtask/update-dates`, body)),
    ),

  finish: (body: FinishBody) =>
    serviceCall(async () =>
      cardOf(
        await bodyOf(apiClient.put('/card/finish', { ...body, card_id: requireId(body.card_id) })),
      ),
    ),

  /** Completes every open subtask and checklist entry below the item; the answer's message. */
  finishAllPending: (id: number): Promise<string | null> =>
    serviceCall(async () => {
      const body = await bodyOf(apiClient.post(`card/${path(requireId(id))}/finish-all-pending`));
      return isRecord(body) && typeof body.message === 'string' && body.message !== ''
        ? body.message
        : null;
    }),

  pendingChildren: (id: number, page = 1) =>
    serviceCall(async () =>
      bodyOf(apiClient.get(`card/${path(requireId(id))}/pending-children`, { params: { page } })),
    ),

  order: (pivotId: number, sectionId: number, toPosition: number): Promise<Card | null> =>
    serviceCall(async () =>
      cardOf(
        await bodyOf(
          apiClient.put('/card/order', {
            pipeline_id: requireId(sectionId),
            to_position: toPosition,
            card_pivots_id: requireId(pivotId),
          }),
        ),
      ),
    ),

  changePlacementSection: (pivotId: number, sectionId: number) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.put(`/cardpivot/update-pipeline-id/${path(requireId(pivotId))}`, {
          pipeline_id: requireId(sectionId),
          sort_card: '0',
        }),
      ),
    ),

  addPlacement: (cardId: number, environmentId: number, sectionId: number, isDefault = false) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.post('/card/addcardpivot', {
          card_id: requireId(cardId),
          environment_id: requireId(environmentId),
          pipeline_id: requireId(sectionId),
          sort_card: 0,
          default_environment: isDefault,
        }),
      ),
    ),

  removePlacement: (pivotId: number) =>
    serviceCall(async () =>
      bodyOf(apiClient.delete(`/card/deletepivot/${path(requireId(pivotId))}`)),
    ),

  /** The first section of an environment, null when it has none. */
  firstSection: (environmentId: number): Promise<number | null> =>
    serviceCall(async () => {
      const body = await bodyOf(apiClient.get(`/pipeline/first/${path(requireId(environmentId))}`));
      const column = isRecord(body) && isRecord(body.column) ? body.column : null;
      return positiveId(column?.id);
    }),

  moveEnvironment: (body: MoveEnvironmentBody, subtask: boolean) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.put(subtask ? '/subtask/move-environment' : '/card/move-environment', {
          card_id: requireId(body.card_id),
          pipeline_id: requireId(body.pipeline_id),
          destination_environment_id: requireId(body.destination_environment_id),
          options: { copy_data: true, copy_files: true },
        }),
      ),
    ),

  moveAsSubtask: (id: number, parentCardId: number) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.put(`/task/move-subtask/${path(requireId(id))}`, {
          pipeline_id: null,
          parent_card_id: Math.abs(requireId(parentCardId)),
        }),
      ),
    ),

  /** Moves the item to the trash. */
  remove: (id: number, destroy: boolean) =>
    serviceCall(async () =>
      bodyOf(apiClient.delete(`/card/${path(requireId(id))}`, { params: { destroy } })),
    ),

  /** The company's items searched by title; only numeric company ids are asked about. */
  allCards: (companyId: number, search: string, page: number): Promise<AllCardsPage> => {
    const company = requireId(companyId);
    return serviceCall(async () =>
      asAllCardsPage(
        await bodyOf(
          apiClient.get(`/card/all-card/${path(company)}`, { params: { search, page } }),
        ),
      ),
    );
  },

  environmentsWithSections: (): Promise<EnvironmentSections[]> =>
    serviceCall(async () =>
      asEnvironmentSections(await bodyOf(apiClient.get('/environment/pipeline'))),
    ),

  counts: (cardId: number) =>
    serviceCall(async () =>
      bodyOf(apiClient.get('/card/count-data', { params: { card_id: requireId(cardId) } })),
    ),

  addResponsable: (cardId: number, userId: number, companyId: number) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.post('/responsablecard', {
          user_id: requireId(userId),
          card_id: requireId(cardId),
          enterprise_id: requireId(companyId),
        }),
      ),
    ),

  removeResponsable: (cardId: number, userId: number) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.delete(
          `/responsablecard/${path(requireId(cardId))}/user/${path(requireId(userId))}`,
        ),
      ),
    ),

  handOver: (cardId: number, toUsers: readonly number[]) =>
    serviceCall(async () =>
      bodyOf(
        apiClient.post(`/responsablecard/moveResponsability/${path(requireId(cardId))}`, {
          to_users: positiveIds(toUsers),
        }),
      ),
    ),

  /** Puts a label on the item; the association id when the answer carries it. */
  activateLabel: (cardId: number, labelId: number): Promise<number | null> =>
    serviceCall(async () => {
      const body = await bodyOf(
        apiClient.post('/label-card-active', {
          label_card_id: requireId(labelId),
          card_id: requireId(cardId),
          active: 1,
        }),
      );
      const record = isRecord(body) && isRecord(body.data) ? body.data : body;
      return isRecord(record) ? positiveId(record.id) : null;
    }),

  deactivateLabel: (associationId: number) =>
    serviceCall(async () =>
      bodyOf(apiClient.delete(`/label-card-active/${path(requireId(associationId))}`)),
    ),

  bulkDelete: async (cardIds: readonly unknown[]): Promise<BulkAnswer | null> => {
    const ids = positiveIds(cardIds);
    if (ids.length === 0) {
      console.warn(BULK_DELETE_SKIP_LOG);
      return null;
    }
    return serviceCall(async () =>
      asBulkAnswer(
        await bodyOf(apiClient.post('/card/bulk-delete', { card_ids: ids, destroy: true })),
      ),
    );
  },

  bulkMoveEnvironment: (
    cardIds: readonly unknown[],
    destinationEnvironmentId: number,
    sectionId: number,
  ) =>
    bulk('put', '/card/bulk-move-environment', cardIds, {
      destination_environment_id: destinationEnvironmentId,
      pipeline_id: sectionId,
      options: { copy_data: true, copy_files: true },
    }),

  bulkMoveSubtask: (cardIds: readonly unknown[], parentCardId: number, sectionId: number | null) =>
    bulk('put', '/card/bulk-move-subtask', cardIds, {
      parent_card_id: parentCardId,
      pipeline_id: sectionId,
    }),

  bulkPriority: (cardIds: readonly unknown[], priority: Priority | null) =>
    bulk('put', '/card/bulk-priority', cardIds, { priority }),

  /** `dueDate` as "dd/MM/yyyy", null to clear. */
  bulkDueDate: (cardIds: readonly unknown[], dueDate: string | null) =>
    bulk('put', '/card/bulk-due-date', cardIds, { due_date: dueDate }),

  bulkResponsables: (
    cardIds: readonly unknown[],
    userIds: readonly number[],
    companyId: number,
    mode: BulkMode,
  ) =>
    bulk('post', '/card/bulk-responsables', cardIds, {
      user_ids: positiveIds(userIds),
      enterprise_id: companyId,
      mode,
    }),

  bulkLabels: (cardIds: readonly unknown[], labelIds: readonly number[], mode: BulkMode) =>
    bulk('post', '/card/bulk-labels', cardIds, { label_card_ids: positiveIds(labelIds), mode }),

  bulkFinish: (
    cardIds: readonly unknown[],
    dateConclusion: string | null,
    progress: string | null,
  ) => bulk('put', '/card/bulk-finish', cardIds, { date_conclusion: dateConclusion, progress }),
};

/** A bulk request over the positive ids only; nothing is sent when none remains. */
async function bulk(
  method: 'put' | 'post',
  url: string,
  cardIds: readonly unknown[],
  extra: Record<string, unknown>,
): Promise<BulkAnswer | null> {
  const ids = positiveIds(cardIds);
  if (ids.length === 0) return null;
  return serviceCall(async () =>
    asBulkAnswer(await bodyOf(apiClient[method](url, { card_ids: ids, ...extra }))),
  );
}
