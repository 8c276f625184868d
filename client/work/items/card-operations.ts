import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { format } from 'date-fns';
import {
  CARD_DELETED_EVENT,
  CARD_DELETED_FAILED_EVENT,
  CARD_MOVED_ENVIRONMENT_EVENT,
  dispatchWindowEvent,
} from '../../core/events/window-events';
import { isServiceError } from '../../core/api/service-error';
import { labelService } from '../labels/label-service';
import { optimisticWrite } from '../optimistic-write';
import { environmentTagsKey, labelsCardKey } from '../work-keys';
import {
  cachedCard,
  cachedPlacement,
  cardCacheKeys,
  insertPlacement,
  listKeys,
  patchCardEverywhere,
  removePlacement,
} from './card-cache';
import { placeholderMoves, type PlaceholderMoves } from './card-drop';
import {
  bulkErrorKey,
  bulkNotice,
  pendingItemsOf,
  type BulkAction,
  type Notice,
  type PendingItems,
} from './card-notices';
import { heldEntries, isSameItem, mapHeldEntries, removeFromPages } from './card-pages';
import {
  cardService,
  type BulkAnswer,
  type CardUpdateBody,
  type CreateCardBody,
} from './card-service';
import {
  buildPlaceholder,
  isPlaceholder,
  isRecord,
  localMoment,
  placeholderId,
  positiveId,
  randomLabelColor,
  type Card,
  type CardPivot,
  type CardUser,
  type LabelCard,
  type Priority,
  type SectionPage,
} from './card-types';

/** What the item operations need from the page. */
export interface OperationDeps {
  readonly queryClient: QueryClient;
  readonly notify: (notice: Notice) => void;
  readonly service?: typeof cardService;
  readonly labels?: Pick<typeof labelService, 'create'>;
  readonly moves?: PlaceholderMoves;
  readonly now?: () => Date;
}

const NOT_IN_DESTINATION_LOG = 'Card not found in destination after drag';

/** Raised inside a write to undo it without a notice. */
class Cancelled extends Error {}

const ok = (key: string, values?: Record<string, unknown>): Notice => ({
  tone: 'success',
  key,
  ...(values ? { values } : {}),
});
const failed = (key: string, detail?: string): Notice => ({
  tone: 'error',
  key,
  ...(detail ? { detail } : {}),
});

function serviceMessage(failure: unknown): string | undefined {
  return isServiceError(failure) && failure.message !== '' ? failure.message : undefined;
}

/** A refused move tells the service's reason, else a general one. */
function moveFailure(failure: unknown): Notice {
  const message = serviceMessage(failure);
  return message
    ? { tone: 'error', key: 'Falha ao mover tarefa', detail: message }
    : {
        tone: 'error',
        key: 'Falha ao mover tarefa',
        description: { key: 'Erro ao mover tarefa.' },
      };
}

type Record_ = Record<string, unknown>;

function arrayOf(value: unknown): unknown[] {
  return Array.isArray(value) ? (value as unknown[]) : [];
}

function withoutKeys(record: Record_, ...keys: string[]): Record_ {
  return Object.fromEntries(Object.entries(record).filter(([key]) => !keys.includes(key)));
}

/** Replaces a section's first cached page by the service's, dropping repeats on later pages. */
function replaceFirstPage(
  queryClient: QueryClient,
  environmentId: number,
  sectionId: number,
  page: SectionPage,
) {
  queryClient.setQueriesData(
    { queryKey: ['pipeline-cards-by-column', environmentId, sectionId] },
    (data: unknown) => {
      if (!isRecord(data) || !Array.isArray(data.pages) || data.pages.length === 0) return data;
      const pages = data.pages as unknown[];
      const fresh = (entry: unknown) => !page.data.some((held) => isSameItem(entry, held.card_id));
      // Items the new first page pushed out go on at the start of the second page.
      const pushedOut = heldEntries(pages[0]).filter(
        (entry) => fresh(entry) && entry.client_key === undefined,
      );
      const later = pages.slice(1).map((held, index) => {
        let next: unknown = held;
        for (const entry of page.data) next = removeFromPages(next, entry.card_id);
        if (!isRecord(next)) return next;
        const field = Array.isArray(next.cards) ? 'cards' : 'data';
        const items = arrayOf(next[field]);
        return {
          ...next,
          [field]: index === 0 ? [...pushedOut, ...items] : items,
          total: page.total,
        };
      });
      return { ...data, pages: [page, ...later] };
    },
  );
  queryClient.setQueriesData(
    { queryKey: ['environment-board', environmentId] },
    (data: unknown) => {
      const columns = isRecord(data) ? (data.pipelines ?? data.columns) : data;
      if (!Array.isArray(columns)) return data;
      const next = columns.map((column: unknown) =>
        isRecord(column) && String(column.id) === String(sectionId)
          ? { ...column, cards: { ...(isRecord(column.cards) ? column.cards : {}), ...page } }
          : column,
      );
      if (Array.isArray(data)) return next;
      return isRecord(data) && Array.isArray(data.pipelines)
        ? { ...data, pipelines: next }
        : { ...(data as Record_), columns: next };
    },
  );
}

/** The index of the item in a section's first cached list, if one is cached. */
function indexInSection(
  queryClient: QueryClient,
  environmentId: number,
  sectionId: number,
  cardId: number | string,
): number | null {
  const lists = queryClient.getQueriesData({
    queryKey: ['pipeline-cards-by-column', environmentId, sectionId],
  });
  const [, data] = lists[0] ?? [];
  if (data === undefined) return null;
  return heldEntries(data).findIndex((entry) => isSameItem(entry, cardId));
}

function patchPlacements(card: Record_, pivotId: number, sectionId: number): Record_ {
  const move = (list: unknown) =>
    Array.isArray(list)
      ? list.map((placement: unknown) =>
          isRecord(placement) && placement.id === pivotId
            ? { ...placement, pipeline_id: sectionId }
            : placement,
        )
      : list;
  return {
    ...card,
    pipeline_id: sectionId,
    card_pivots: move(card.card_pivots),
    card_pivots_filtered: move(card.card_pivots_filtered),
  };
}

export type StatusMove = 'complete' | 'start' | 'reopen';

const STATUS_NOTICES: Readonly<Record<StatusMove, string>> = {
  complete: 'task_completed_successfully',
  start: 'task_in_progress_successfully',
  reopen: 'task_reopened_successfully',
};

/** The two timestamps a status move sends. */
export function statusValues(move: StatusMove, now: Date) {
  const moment = localMoment(now);
  return {
    date_conclusion: move === 'complete' ? moment : null,
    progress: move === 'start' ? moment : null,
  };
}

export type StatusResult =
  | { readonly outcome: 'done' }
  | { readonly outcome: 'pending'; readonly pending: PendingItems }
  | { readonly outcome: 'failed' };

export interface CreateInSectionInput {
  readonly environmentId: number;
  readonly sectionId: number;
  readonly title: string;
  readonly top: boolean;
  readonly userId: number | null;
  /** Further fields of the request (the list's refresh fields, a description, ...). */
  readonly body?: Partial<CreateCardBody>;
  /** List rows use negative placeholder ids. */
  readonly negativeId?: boolean;
  readonly failureKey?: string;
  /** Told the real item and the placeholder's uuid, so that an open detail switches to it. */
  readonly onCreated?: (card: Card, placeholderUuid: string) => void;
}

export interface MoveInput {
  readonly environmentId: number;
  readonly pivot: CardPivot | Record_;
  readonly fromSectionId: number;
  readonly toSectionId: number;
  readonly index: number;
}

/** Every item operation with its optimistic write, rollback and notices. */
export function cardOperations(deps: OperationDeps) {
  const { queryClient, notify } = deps;
  const service = deps.service ?? cardService;
  const labels = deps.labels ?? labelService;
  const moves = deps.moves ?? placeholderMoves;
  const now = deps.now ?? (() => new Date());

  /** Writes ahead of the request into the item's caches (and `extra`); restores on failure. */
  async function attempt<T>(
    cardId: number | string,
    extra: readonly QueryKey[],
    write: () => void,
    request: () => Promise<T>,
    failure: Notice | ((error: unknown) => Notice | null),
  ): Promise<{ ok: true; value: T } | { ok: false; error: unknown }> {
    const keys = [...cardCacheKeys(queryClient, cardId), ...extra];
    try {
      return { ok: true, value: await optimisticWrite(queryClient, keys, write, request) };
    } catch (error) {
      if (!(error instanceof Cancelled)) {
        const notice = typeof failure === 'function' ? failure(error) : failure;
        if (notice) notify(notice);
      }
      return { ok: false, error };
    }
  }

  function mergeAnswer(card: Card | null) {
    if (card) patchCardEverywhere(queryClient, card.id, (cached) => ({ ...cached, ...card }));
  }

  const operations = {
    /** Quick creation: a placeholder at once, the real ids swapped in when the service answers. */
    async createInSection(input: CreateInSectionInput): Promise<Card | null> {
      const title = input.title.trim();
      if (title === '') return null;
      const id = placeholderId(Math.random, input.negativeId ?? false);
      const placeholder = buildPlaceholder({
        title,
        environmentId: input.environmentId,
        sectionId: input.sectionId,
        userId: input.userId,
        id,
        now: now(),
      });
      const result = await attempt(
        id,
        listKeys(input.environmentId),
        () => {
          insertPlacement(
            queryClient,
            input.environmentId,
            input.sectionId,
            placeholder,
            input.top ? 'top' : 'end',
          );
        },
        () =>
          service.create({
            title,
            description: '',
            user_id: input.userId,
            pipeline_id: input.sectionId,
            environment_id: input.environmentId,
            parent_card_id: null,
            checklist: 0,
            top: input.top,
            responsables: [],
            due_date: null,
            date: null,
            ...input.body,
          }),
        failed(input.failureKey ?? 'Erro ao criar tarefa'),
      );
      if (!result.ok || !result.value.card) {
        moves.forget(id);
        if (result.ok) {
          removePlacement(queryClient, id, input.sectionId);
          notify(failed(input.failureKey ?? 'Erro ao criar tarefa'));
        }
        return null;
      }
      const { card, firstPage } = result.value;
      const fromPage = firstPage?.data.find((entry) => entry.card_id === card.id);
      const pivotId =
        fromPage?.card_pivot_id ??
        card.card_pivots_filtered.find((placement) => placement.pipeline_id === input.sectionId)
          ?.id ??
        card.card_pivots[0]?.id ??
        id;
      for (const queryKey of listKeys(input.environmentId)) {
        queryClient.setQueriesData({ queryKey }, (data: unknown) =>
          mapHeldEntries(data, (entry) => {
            if (entry.client_key !== placeholder.client_key && !isSameItem(entry, id)) return entry;
            return {
              ...withoutKeys(entry, 'client_key'),
              id: pivotId,
              card_id: card.id,
              card_pivot_id: pivotId,
              card: { ...(isRecord(entry.card) ? entry.card : {}), ...card },
            };
          }),
        );
      }
      if (firstPage) replaceFirstPage(queryClient, input.environmentId, input.sectionId, firstPage);
      const detail = queryClient.getQueryData(['cardDataV2', placeholder.card.uuid]);
      if (detail !== undefined) {
        queryClient.setQueryData(['cardDataV2', card.uuid], { card });
        queryClient.removeQueries({ queryKey: ['cardDataV2', placeholder.card.uuid], exact: true });
      }
      input.onCreated?.(card, placeholder.card.uuid);
      notify(ok('task_created_successfully'));
      const queued = moves.take(id);
      if (queued) {
        const held = cachedPlacement(queryClient, card.id);
        await operations.move({
          environmentId: input.environmentId,
          pivot: held ?? { id: pivotId, card_id: card.id, card_pivot_id: pivotId, card },
          fromSectionId: positiveId(held?.pipeline_id) ?? queued.sectionId,
          toSectionId: queued.sectionId,
          index: queued.index,
        });
      }
      return card;
    },

    /** Creation from the dialog: the section's first page is replaced by the answer's, else reloaded. */
    async create(body: CreateCardBody, failureKey = 'error_creating_task'): Promise<Card | null> {
      try {
        const { card, firstPage } = await service.create(body);
        const environmentId = positiveId(body.environment_id);
        const sectionId = positiveId(body.pipeline_id);
        if (firstPage && environmentId !== null && sectionId !== null) {
          replaceFirstPage(queryClient, environmentId, sectionId, firstPage);
        } else {
          for (const queryKey of listKeys(environmentId)) {
            void queryClient.invalidateQueries({ queryKey });
          }
        }
        notify(ok('task_created_successfully'));
        return card;
      } catch {
        notify(failed(failureKey));
        return null;
      }
    },

    /**
     * Places a placement at an index of a section (drag and drop). A placeholder only moves
     * locally; its move is sent once the creation answers.
     */
    async move(input: MoveInput): Promise<boolean> {
      const pivot = input.pivot as Record_;
      const card = isRecord(pivot.card) ? pivot.card : pivot;
      const cardId = (pivot.card_id ?? card.id) as number;
      const pivotId = Number(pivot.card_pivot_id ?? pivot.id);
      const placeholder = isPlaceholder(card) || isPlaceholder({ id: pivotId });
      const write = () => {
        removePlacement(queryClient, cardId, input.fromSectionId);
        insertPlacement(
          queryClient,
          input.environmentId,
          input.toSectionId,
          {
            ...pivot,
            pipeline_id: input.toSectionId,
            card: patchPlacements(card, pivotId, input.toSectionId),
          },
          input.index,
        );
        patchCardEverywhere(queryClient, cardId, (held) =>
          patchPlacements(held, pivotId, input.toSectionId),
        );
      };
      if (placeholder) {
        write();
        moves.remember(cardId, { sectionId: input.toSectionId, index: input.index });
        return true;
      }
      let finalIndex = input.index;
      const result = await attempt(
        cardId,
        listKeys(input.environmentId),
        () => {
          write();
          const found = indexInSection(queryClient, input.environmentId, input.toSectionId, cardId);
          if (found === -1) {
            console.warn(NOT_IN_DESTINATION_LOG);
            finalIndex = -1;
          } else if (found !== null) finalIndex = found;
        },
        () =>
          finalIndex < 0
            ? Promise.reject(new Cancelled())
            : service.order(pivotId, input.toSectionId, finalIndex),
        failed('Erro ao mover card!'),
      );
      if (result.ok) mergeAnswer(result.value);
      return result.ok;
    },

    /** Complete, start or reopen; a refused completion answers the pending children. */
    async setStatus(cardId: number, move: StatusMove): Promise<StatusResult> {
      const values = statusValues(move, now());
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, {
            ...values,
            status_changed_at: localMoment(now()),
          });
        },
        () => service.finish({ card_id: cardId, ...values }),
        (error) => (pendingItemsOf(error) ? null : failed('error_updating_task_status')),
      );
      if (result.ok) {
        mergeAnswer(result.value);
        notify(ok(STATUS_NOTICES[move]));
        return { outcome: 'done' };
      }
      const pending = pendingItemsOf(result.error);
      return pending ? { outcome: 'pending', pending } : { outcome: 'failed' };
    },

    async finishAllPending(cardId: number): Promise<boolean> {
      try {
        const message = await service.finishAllPending(cardId);
        notify(
          message
            ? { tone: 'success', key: 'Pendências concluídas', detail: message }
            : ok('Pendências concluídas'),
        );
        for (const queryKey of [
          ...cardCacheKeys(queryClient, cardId),
          ['subtask', cardId],
          ['checklist', cardId],
        ]) {
          void queryClient.invalidateQueries({ queryKey });
        }
        return true;
      } catch {
        notify(failed('Erro ao concluir as pendências'));
        return false;
      }
    },

    /** Due date from the date control: the day at local midnight, then the item read again. */
    async setDueDate(cardId: number, day: Date | null): Promise<boolean> {
      const date = day ? format(day, 'yyyy-MM-dd') : null;
      const dueDate = date ? `${date} 00:00:00` : null;
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, { due_date: dueDate, date });
        },
        () =>
          service.updateDates(cardId, {
            start_date: null,
            end_date: null,
            date: null,
            due_date: dueDate,
          }),
        failed('error_updating_date'),
      );
      if (!result.ok) return false;
      notify(ok('success_edit_date'));
      try {
        mergeAnswer(await service.getWithRelation(cardId));
      } catch {
        // The change is stored; the next read brings the rest.
      }
      return true;
    },

    /** Only the changed keys are sent. */
    async update(cardId: number, changes: CardUpdateBody, failureKey = 'error_updating_task') {
      const current = cachedCard(queryClient, cardId);
      const changed = Object.fromEntries(
        Object.entries(changes).filter(
          ([key, value]) => !current || (current as unknown as Record_)[key] !== value,
        ),
      ) as CardUpdateBody;
      if (Object.keys(changed).length === 0) return true;
      const cacheable = withoutKeys(changed, 'mentions', 'sort');
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, (card) => ({ ...card, ...cacheable }));
        },
        () => service.update(cardId, changed),
        failed(failureKey),
      );
      if (result.ok) mergeAnswer(result.value);
      return result.ok;
    },

    async addAssignee(cardId: number, user: CardUser, companyId: number): Promise<boolean> {
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, (card) => {
            const list = arrayOf(card.responsable);
            const present = list.some(
              (entry: unknown) =>
                isRecord(entry) && isRecord(entry.user) && entry.user.id === user.id,
            );
            return present ? card : { ...card, responsable: [...list, { user }] };
          });
        },
        () => service.addResponsable(cardId, user.id, companyId),
        failed('error_allocating_responsible_task'),
      );
      if (result.ok) notify(ok('responsible_allocated_successfully'));
      return result.ok;
    },

    async removeAssignee(cardId: number, userId: number): Promise<boolean> {
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, (card) => ({
            ...card,
            responsable: arrayOf(card.responsable).filter(
              (entry: unknown) =>
                !(isRecord(entry) && isRecord(entry.user) && entry.user.id === userId),
            ),
          }));
        },
        () => service.removeResponsable(cardId, userId),
        failed('error_removing_responsible'),
      );
      if (result.ok) notify(ok('responsible_successfully_removed'));
      return result.ok;
    },

    /** Puts an existing label on the item (a placeholder association until the answer). */
    async addLabel(cardId: number, label: LabelCard): Promise<boolean> {
      const association = placeholderId();
      const result = await attempt(
        cardId,
        [],
        () => {
          addAssociation(cardId, association, label);
        },
        () => service.activateLabel(cardId, label.id),
        failed('label_update_failed'),
      );
      if (!result.ok) return false;
      settleAssociation(cardId, association, result.value, label);
      notify(ok('label_activated_successfully'));
      return true;
    },

    /**
     * A typed name: an existing label of the environment with the same name (trimmed, any case)
     * is put on; otherwise the label is created with a random colour of the eight, then put on.
     */
    async addLabelByName(
      cardId: number,
      environmentId: number,
      name: string,
      known: readonly LabelCard[],
    ): Promise<boolean> {
      const trimmed = name.trim();
      if (trimmed === '') return false;
      const existing = known.find(
        (label) => label.name.trim().toLowerCase() === trimmed.toLowerCase(),
      );
      if (existing) return operations.addLabel(cardId, existing);
      const association = placeholderId();
      const draft: LabelCard = { id: placeholderId(), name: trimmed, color: randomLabelColor() };
      let created: LabelCard = draft;
      const result = await attempt(
        cardId,
        [],
        () => {
          addAssociation(cardId, association, draft);
        },
        async () => {
          const answer = await labels.create({
            name: trimmed,
            color: draft.color,
            environment_id: environmentId,
            sort: 0,
          });
          // The new label comes back under `tag` (older answers: `data` or bare).
          const record = isRecord(answer) ? (answer.tag ?? answer.data ?? answer) : answer;
          const id = isRecord(record) ? positiveId(record.id) : null;
          if (id === null) throw new Error('label without id');
          created = { ...draft, id };
          return service.activateLabel(cardId, id);
        },
        failed('label_update_failed'),
      );
      if (!result.ok) return false;
      settleAssociation(cardId, association, result.value, created);
      void queryClient.invalidateQueries({ queryKey: labelsCardKey(environmentId) });
      void queryClient.invalidateQueries({ queryKey: environmentTagsKey(environmentId) });
      notify(ok('label_created_and_activated_successfully'));
      return true;
    },

    async removeLabel(cardId: number, associationId: number): Promise<boolean> {
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, (card) => ({
            ...card,
            label_cards_active: arrayOf(card.label_cards_active).filter(
              (entry: unknown) => !(isRecord(entry) && entry.id === associationId),
            ),
          }));
        },
        () => service.deactivateLabel(associationId),
        failed('label_update_failed'),
      );
      if (result.ok) notify(ok('label_successfully_removed'));
      return result.ok;
    },

    /** Shares the item into another environment, in its first section. */
    async shareInto(cardId: number, environmentId: number): Promise<boolean> {
      try {
        const sectionId = await service.firstSection(environmentId);
        if (sectionId === null) throw new Error('no section');
        await service.addPlacement(cardId, environmentId, sectionId, false);
      } catch {
        notify(failed('error_sharing_the_card'));
        return false;
      }
      notify(ok('sharing_done_successfully'));
      refreshItem(cardId);
      return true;
    },

    /** Moves one placement to another section (a placeholder placement is added instead). */
    async changePlacementSection(
      cardId: number,
      placement: { readonly id: number; readonly environmentId: number },
      sectionId: number,
    ): Promise<boolean> {
      const result = await attempt(
        cardId,
        [],
        () => {
          patchCardEverywhere(queryClient, cardId, (card) =>
            patchPlacements(card, placement.id, sectionId),
          );
        },
        () =>
          placement.id < 0 || !Number.isInteger(placement.id)
            ? service.addPlacement(cardId, placement.environmentId, sectionId, false)
            : service.changePlacementSection(placement.id, sectionId),
        failed('error_updating_the_column'),
      );
      if (!result.ok) return false;
      notify(ok('column_updated_successfully'));
      refreshItem(cardId);
      return true;
    },

    async removeShare(cardId: number, pivotId: number, sectionId: number): Promise<boolean> {
      const drop = (list: unknown) =>
        Array.isArray(list)
          ? list.filter((placement: unknown) => !(isRecord(placement) && placement.id === pivotId))
          : list;
      const result = await attempt(
        cardId,
        listKeys(),
        () => {
          patchCardEverywhere(queryClient, cardId, (card) => ({
            ...card,
            card_pivots: drop(card.card_pivots),
            card_pivots_filtered: drop(card.card_pivots_filtered),
          }));
          removePlacement(queryClient, cardId, sectionId);
        },
        () => service.removePlacement(pivotId),
        failed('error_removing_card'),
      );
      if (result.ok) notify(ok('share_successfully_removed'));
      return result.ok;
    },

    /** Moves the item (or a subtask) to a section of another environment. */
    async moveEnvironment(
      card: Pick<Card, 'id' | 'pipeline_id' | 'parent_card_id'>,
      environmentId: number,
      sectionId: number,
    ): Promise<boolean> {
      const parentId = card.parent_card_id;
      const result = await attempt(
        card.id,
        [...listKeys(), ...(parentId ? [['subtask', parentId]] : [])],
        () => {
          removePlacement(queryClient, card.id, card.pipeline_id);
          if (parentId) {
            queryClient.setQueriesData({ queryKey: ['subtask', parentId] }, (data: unknown) =>
              removeFromPages(data, card.id),
            );
          }
        },
        () =>
          service.moveEnvironment(
            { card_id: card.id, pipeline_id: sectionId, destination_environment_id: environmentId },
            parentId !== null,
          ),
        moveFailure,
      );
      if (!result.ok) return false;
      dispatchWindowEvent(CARD_MOVED_ENVIRONMENT_EVENT, {
        cardId: card.id,
        fromPipelineId: card.pipeline_id,
        toPipelineId: sectionId,
      });
      notify(ok('Tarefa movida com sucesso!'));
      refreshItem(card.id);
      return true;
    },

    /** Makes the item a subtask of another item. */
    async moveAsSubtask(
      card: Pick<Card, 'id' | 'pipeline_id'>,
      parentCardId: number,
    ): Promise<boolean> {
      const result = await attempt(
        card.id,
        listKeys(),
        () => {
          removePlacement(queryClient, card.id, card.pipeline_id);
        },
        () => service.moveAsSubtask(card.id, parentCardId),
        moveFailure,
      );
      if (!result.ok) return false;
      dispatchWindowEvent(CARD_DELETED_EVENT, { card_id: card.id, pipeline_id: card.pipeline_id });
      notify(ok('task_move_successfully'));
      void queryClient.invalidateQueries({ queryKey: ['subtask', parentCardId] });
      return true;
    },

    /** Deletes (to the trash): the boards drop the item first and take it back on failure. */
    async remove(card: Card, sectionId: number | null): Promise<boolean> {
      dispatchWindowEvent(CARD_DELETED_EVENT, { card_id: card.id, pipeline_id: sectionId });
      const result = await attempt(
        card.id,
        listKeys(),
        () => {
          removePlacement(queryClient, card.id, sectionId);
        },
        () => service.remove(card.id, true),
        failed('error_deleting_task'),
      );
      if (result.ok) {
        notify(ok('task_deleted_successfully'));
        return true;
      }
      dispatchWindowEvent(CARD_DELETED_FAILED_EVENT, { card, pipeline_id: sectionId });
      return false;
    },

    /**
     * A bulk change: `write` changes the rows at once; rows that failed are put back (the ones
     * that succeeded keep the change), a request error puts every row back.
     */
    async bulk(
      action: BulkAction,
      cardIds: readonly number[],
      write: (cardId: number) => void,
      request: (ids: readonly number[]) => Promise<BulkAnswer | null>,
    ): Promise<BulkAnswer | null> {
      const ids = cardIds.filter((id) => positiveId(id) !== null);
      if (ids.length === 0) {
        await request(ids);
        return null;
      }
      const keys = [...new Set(ids.flatMap((id) => cardCacheKeys(queryClient, id)))];
      await Promise.all(keys.map((queryKey) => queryClient.cancelQueries({ queryKey })));
      const snapshot = keys.map(
        (queryKey) => [queryKey, queryClient.getQueryData(queryKey)] as const,
      );
      for (const id of ids) write(id);
      let answer: BulkAnswer | null;
      try {
        answer = await request(ids);
      } catch {
        for (const [queryKey, data] of snapshot) queryClient.setQueryData(queryKey, data);
        notify(failed(bulkErrorKey(action)));
        return null;
      }
      if (!answer) return null;
      const succeeded = new Set(answer.success_ids);
      if (answer.failed.length > 0 || succeeded.size < ids.length) {
        for (const [queryKey, data] of snapshot) queryClient.setQueryData(queryKey, data);
        for (const id of ids) if (succeeded.has(id)) write(id);
      }
      for (const card of answer.succeeded) mergeAnswer(card);
      notify(bulkNotice(action, answer));
      return answer;
    },
  };

  function refreshItem(cardId: number) {
    for (const queryKey of cardCacheKeys(queryClient, cardId)) {
      if (queryKey[0] === 'cardDataV2') void queryClient.invalidateQueries({ queryKey });
    }
  }

  function addAssociation(cardId: number, association: number, label: LabelCard) {
    patchCardEverywhere(queryClient, cardId, (card) => {
      const list = arrayOf(card.label_cards_active);
      return {
        ...card,
        label_cards_active: [
          ...list,
          { id: association, label_card_id: label.id, label_card: label },
        ],
      };
    });
  }

  function settleAssociation(
    cardId: number,
    association: number,
    realId: number | null,
    label: LabelCard,
  ) {
    patchCardEverywhere(queryClient, cardId, (card) => ({
      ...card,
      label_cards_active: arrayOf(card.label_cards_active).map((entry: unknown) =>
        isRecord(entry) && entry.id === association
          ? { id: realId ?? association, label_card_id: label.id, label_card: label }
          : entry,
      ),
    }));
  }

  return operations;
}

export type CardOperations = ReturnType<typeof cardOperations>;

/** The bulk row changes the list makes at once, by action. */
export const bulkWrites = {
  priority: (queryClient: QueryClient, priority: Priority | null) => (cardId: number) => {
    patchCardEverywhere(queryClient, cardId, { priority });
  },
  status:
    (
      queryClient: QueryClient,
      values: { date_conclusion: string | null; progress: string | null },
    ) =>
    (cardId: number) => {
      patchCardEverywhere(queryClient, cardId, values);
    },
  /** `day` as "yyyy-MM-dd", null to clear. */
  dueDate: (queryClient: QueryClient, day: string | null) => (cardId: number) => {
    patchCardEverywhere(queryClient, cardId, {
      date: day,
      due_date: day ? `${day} 00:00:00` : null,
    });
  },
  remove: (queryClient: QueryClient) => (cardId: number) => {
    removePlacement(queryClient, cardId);
  },
};
