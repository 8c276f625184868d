import { apiClient } from '../../../core/api/main-api-client';
import { serviceCall } from '../../../core/api/service-error';
import { isRecord } from '../../environments/environment-types';
import { asListRow, asRowCard, type ListRow, type RowCard } from './list-row';
import { LIST_PER_PAGE, type ListPage } from './section-pages';

const numberOr = (value: unknown, fallback: number) =>
  value !== null && value !== '' && Number.isFinite(Number(value)) ? Number(value) : fallback;

/** A section page, bare or under `card_pivot`; rows without an item are left out. */
export function asListPage(body: unknown): ListPage<ListRow> {
  const page = isRecord(body) && isRecord(body.card_pivot) ? body.card_pivot : body;
  if (!isRecord(page)) return { data: [], total: 0, current_page: 1, last_page: 1, per_page: 0 };
  const rows = (Array.isArray(page.data) ? (page.data as unknown[]) : []).flatMap((entry) => {
    const row = asListRow(entry);
    return row ? [row] : [];
  });
  return {
    data: rows,
    total: numberOr(page.total, rows.length),
    current_page: numberOr(page.current_page, 1),
    last_page: numberOr(page.last_page, 1),
    per_page: numberOr(page.per_page, LIST_PER_PAGE),
  };
}

export interface CreatedItem {
  readonly card: RowCard | null;
  /** The section's refreshed first page, when the answer carries one. */
  readonly firstPage: ListPage<ListRow> | null;
}

function asCreated(body: unknown): CreatedItem {
  const card = isRecord(body) ? asRowCard(body.card) : null;
  const refreshed = isRecord(body) ? body.pipeline_data : undefined;
  return { card, firstPage: isRecord(refreshed) ? asListPage(refreshed) : null };
}

export interface PickableItem {
  readonly id: number;
  readonly title: string;
  readonly environmentId: number;
}

function asPickable(value: unknown): PickableItem | null {
  const card = asRowCard(value);
  if (!card || !Number.isInteger(card.id) || card.id <= 0 || !isRecord(value)) return null;
  const placements = [value.card_pivots_filtered, value.card_pivots].find(Array.isArray) as
    unknown[] | undefined;
  const first = placements?.[0];
  const environment = isRecord(first) && isRecord(first.environment) ? first.environment : null;
  const environmentId = numberOr(
    environment?.id ?? (isRecord(first) ? first.environment_id : 0),
    0,
  );
  return { id: card.id, title: card.title, environmentId };
}

/** The requests the section list sends; every failure becomes a ServiceError. */
export const listService = {
  sectionPage: (sectionId: number, page: number): Promise<ListPage<ListRow>> =>
    serviceCall(async () =>
      asListPage(
        (
          await apiClient.get(`/pipeline/cards/${String(sectionId)}`, {
            params: { nextPage: page, per_page: LIST_PER_PAGE },
          })
        ).data,
      ),
    ),

  create: (body: Record<string, unknown>): Promise<CreatedItem> =>
    serviceCall(async () => asCreated((await apiClient.post('/card', body)).data)),

  createPrivate: (body: Record<string, unknown>): Promise<CreatedItem> =>
    serviceCall(async () =>
      asCreated((await apiClient.post('/card/create-private-card', body)).data),
    ),

  order: (body: { pipeline_id: number; to_position: number; card_pivots_id: number }) =>
    serviceCall(async () => (await apiClient.put('/card/order', body)).data),

  finish: (body: {
    card_id: number;
    date_conclusion: string | null;
    progress: string | null;
  }): Promise<unknown> => serviceCall(async () => (await apiClient.put('/card/finish', body)).data),

  finishAllPending: (cardId: number): Promise<string> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.post(`/card/${String(cardId)}/finish-all-pending`))
        .data;
      return isRecord(body) && typeof body.message === 'string' ? body.message : '';
    }),

  /** The list's date cell: a general update with only the due day, "dd/MM/yyyy" or null. */
  setDueDay: (cardId: number, dueDay: string | null) =>
    serviceCall(
      async () => (await apiClient.put(`/card/${String(cardId)}`, { due_date: dueDay })).data,
    ),

  addAssignee: (body: { user_id: number; card_id: number; enterprise_id: number }) =>
    serviceCall(async () => (await apiClient.post('/responsablecard', body)).data),

  removeAssignee: (cardId: number, userId: number) =>
    serviceCall(
      async () =>
        (await apiClient.delete(`/responsablecard/${String(cardId)}/user/${String(userId)}`)).data,
    ),

  /** Puts a label on an item; answers the association's id when the service names it. */
  activateLabel: (body: { label_card_id: number; card_id: number }): Promise<number | null> =>
    serviceCall(async () => {
      const answer: unknown = (await apiClient.post('/label-card-active', { ...body, active: 1 }))
        .data;
      const record = isRecord(answer) && isRecord(answer.data) ? answer.data : answer;
      const id = isRecord(record) ? Number(record.id) : Number.NaN;
      return Number.isInteger(id) && id > 0 ? id : null;
    }),

  deactivateLabel: (associationId: number) =>
    serviceCall(
      async () => (await apiClient.delete(`/label-card-active/${String(associationId)}`)).data,
    ),

  /** The company's items whose title matches, to pick a parent. */
  searchItems: (companyId: number, search: string): Promise<PickableItem[]> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get(`/card/all-card/${String(companyId)}`, { params: { search, page: 1 } })
      ).data;
      const page = isRecord(body) && isRecord(body.card) ? body.card : body;
      const list = isRecord(page) && Array.isArray(page.data) ? (page.data as unknown[]) : [];
      return list.flatMap((entry) => {
        const item = asPickable(entry);
        return item ? [item] : [];
      });
    }),

  move: (path: string, body: unknown) =>
    serviceCall(async () => (await apiClient.put(path, body)).data),
};

export type ListService = typeof listService;
