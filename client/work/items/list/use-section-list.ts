import { useInfiniteQuery, useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { format } from 'date-fns';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { toServiceError } from '../../../core/api/service-error';
import { isRecord } from '../../environments/environment-types';
import { labelService, type Label } from '../../labels/label-service';
import { labelDefinitionsKey } from '../../labels/use-labels';
import type { MemberUser } from '../../members/member-types';
import { optimisticWrite } from '../../optimistic-write';
import { sectionListKey, sectionListPrefix } from '../../work-keys';
import { labelChoice, randomLabelColor } from './label-choice';
import { placeholderRow, type ListRow, type RowCard } from './list-row';
import { listService, type ListService } from './list-service';
import {
  insertRow,
  loadedRows,
  mapRows,
  removeRows,
  type ListPage,
  type ListPages,
} from './section-pages';
import {
  finishBody,
  pendingItemsOf,
  STATUS_NOTICE,
  type PendingItems,
  type StatusMove,
} from './status-moves';

type Pages = InfiniteData<ListPage<ListRow>, number>;

const SECTION_FRESH_MS = 60_000;

/** A section's rows, page after page of 20. */
export function useSectionRows(
  environmentId: number,
  sectionId: number,
  service: ListService = listService,
) {
  return useInfiniteQuery({
    queryKey: sectionListKey(environmentId, sectionId),
    queryFn: ({ pageParam }) => service.sectionPage(sectionId, pageParam),
    initialPageParam: 1,
    getNextPageParam: (last: ListPage<ListRow>) =>
      last.current_page < last.last_page ? last.current_page + 1 : undefined,
    staleTime: SECTION_FRESH_MS,
  });
}

const asPages = (data: ListPages<ListRow>): Pages => data as Pages;
const sameRow = (row: ListRow) => (other: ListRow) => other.card_pivot_id === row.card_pivot_id;

export interface ListSection {
  readonly id: number;
  readonly environment_id: number;
}

export interface ListActionsContext {
  readonly environmentId: number;
  readonly companyId: number;
  readonly userId: number;
  readonly service?: ListService;
}

/**
 * The changes made from the section list. Each is written into the list's caches first and put
 * back, with its notice, when the service refuses it.
 */
export function useListActions({
  environmentId,
  companyId,
  userId,
  service = listService,
}: ListActionsContext) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const prefix = sectionListPrefix(environmentId);

  const patchCard = (cardId: number, patch: (card: RowCard) => RowCard) => {
    queryClient.setQueriesData<Pages>({ queryKey: prefix }, (data) =>
      data
        ? asPages(
            mapRows(
              data,
              (row) => row.card_id === cardId,
              (row) => ({ ...row, card: patch(row.card) }),
            ),
          )
        : data,
    );
  };
  const write = <T>(change: () => void, request: () => Promise<T>) =>
    optimisticWrite(queryClient, [prefix], change, request);

  /** Adds the row at the end of its section at once; the answer's first page then replaces it. */
  const create = async (section: ListSection, title: string): Promise<void> => {
    const key = sectionListKey(environmentId, section.id);
    const row = placeholderRow(title, section);
    await queryClient.cancelQueries({ queryKey: key });
    queryClient.setQueryData<Pages>(key, (data) => {
      const pages = data ?? { pages: [], pageParams: [] };
      return asPages(insertRow(pages, row, loadedRows(pages).length));
    });
    try {
      const created = await service.create({
        title,
        user_id: userId,
        pipeline_id: section.id,
        environment_id: section.environment_id,
        parent_card_id: null,
        checklist: 0,
        top: false,
        responsables: [],
        due_date: null,
        date: null,
        refresh_pipeline: true,
        list_page: 1,
        list_per_page: 20,
        list_order: 'asc',
        list_sort_by: 'sort',
        search: '',
        filters: {},
      });
      const realId = created.card?.id;
      const first = created.firstPage;
      if (first && first.data.some((entry) => entry.card_id === realId)) {
        const fresh = new Set(first.data.map((entry) => entry.card_pivot_id));
        queryClient.setQueryData<Pages>(key, (data) => {
          if (!data) return data;
          const later = data.pages.slice(1).map((page) => ({
            ...page,
            data: page.data.filter(
              (entry) => !sameRow(row)(entry) && !fresh.has(entry.card_pivot_id),
            ),
          }));
          return { ...data, pages: [first, ...later] };
        });
      } else {
        await queryClient.invalidateQueries({ queryKey: key });
      }
      toast.success(t('task_created_successfully'));
    } catch {
      queryClient.setQueryData<Pages>(key, (data) =>
        data ? asPages(removeRows(data, sameRow(row))) : data,
      );
      toast.error(t('pipeline_data_create_row_error'));
    }
  };

  /** Moves a row to an index of a section, then sends that index as its position. */
  const move = async (row: ListRow, toSectionId: number, index: number): Promise<void> => {
    const moved: ListRow = {
      ...row,
      pipeline_id: toSectionId,
      card:
        row.card.pipeline_id === undefined ? row.card : { ...row.card, pipeline_id: toSectionId },
    };
    try {
      const answer = await write(
        () => {
          queryClient.setQueryData<Pages>(sectionListKey(environmentId, row.pipeline_id), (data) =>
            data ? asPages(removeRows(data, sameRow(row))) : data,
          );
          queryClient.setQueryData<Pages>(sectionListKey(environmentId, toSectionId), (data) =>
            asPages(insertRow(data ?? { pages: [], pageParams: [] }, moved, index)),
          );
        },
        () =>
          service.order({
            pipeline_id: toSectionId,
            to_position: index,
            card_pivots_id: row.card_pivot_id,
          }),
      );
      const card = isRecord(answer) && isRecord(answer.card) ? answer.card : null;
      if (card && Number(card.id) === row.card_id) {
        patchCard(row.card_id, (cached) => ({ ...cached, ...card, id: cached.id }));
      }
    } catch {
      toast.error(t('Erro ao mover card!'));
    }
  };

  /** Changes the status; a refused completion with open children answers them. */
  const setStatus = async (row: ListRow, statusMove: StatusMove): Promise<PendingItems | null> => {
    const body = finishBody(row.card_id, statusMove, new Date());
    try {
      await write(
        () => {
          patchCard(row.card_id, (card) => ({
            ...card,
            date_conclusion: body.date_conclusion,
            progress: body.progress,
          }));
        },
        () => service.finish(body),
      );
      toast.success(t(STATUS_NOTICE[statusMove]));
      return null;
    } catch (failure) {
      const pending = pendingItemsOf(toServiceError(failure).body);
      if (!pending) toast.error(t('error_updating_task_status'));
      return pending;
    }
  };

  const concludeAllPending = async (cardId: number): Promise<boolean> => {
    try {
      const message = await service.finishAllPending(cardId);
      toast.success(message || t('Pendências concluídas'));
      return true;
    } catch {
      toast.error(t('Erro ao concluir as pendências'));
      return false;
    } finally {
      await queryClient.invalidateQueries({ queryKey: prefix });
    }
  };

  /** Sets or clears the due day: stored as the day at midnight, sent day first. */
  const setDueDay = async (row: ListRow, day: Date | null): Promise<void> => {
    const stored = day ? `${format(day, 'yyyy-MM-dd')} 00:00:00` : null;
    try {
      await write(
        () => {
          patchCard(row.card_id, (card) => ({
            ...card,
            due_date: stored,
            date: day ? format(day, 'yyyy-MM-dd') : null,
          }));
        },
        () => service.setDueDay(row.card_id, day ? format(day, 'dd/MM/yyyy') : null),
      );
      toast.success(t(day ? 'date_updated_successfully' : 'date_removed_successfully'));
    } catch {
      toast.error(t('error_updating_date'));
    }
  };

  const toggleAssignee = async (row: ListRow, user: MemberUser): Promise<void> => {
    const assigned = row.card.responsable.some((entry) => entry.user.id === user.id);
    try {
      await write(
        () => {
          patchCard(row.card_id, (card) => ({
            ...card,
            responsable: assigned
              ? card.responsable.filter((entry) => entry.user.id !== user.id)
              : [...card.responsable, { user: { ...user } }],
          }));
        },
        () =>
          assigned
            ? service.removeAssignee(row.card_id, user.id)
            : service.addAssignee({
                user_id: user.id,
                card_id: row.card_id,
                enterprise_id: companyId,
              }),
      );
      toast.success(
        t(assigned ? 'responsible_successfully_removed' : 'responsible_allocated_successfully'),
      );
    } catch {
      toast.error(t(assigned ? 'error_removing_responsible' : 'error_allocating_responsible_task'));
    }
  };

  const activate = async (row: ListRow, label: Label, notice: string) => {
    const association = { id: -1, label_card_id: label.id, label_card: { ...label } };
    await write(
      () => {
        patchCard(row.card_id, (card) => ({
          ...card,
          label_cards_active: [...card.label_cards_active, association],
        }));
      },
      async () => {
        const id = await service.activateLabel({ label_card_id: label.id, card_id: row.card_id });
        if (id !== null) {
          patchCard(row.card_id, (card) => ({
            ...card,
            label_cards_active: card.label_cards_active.map((entry) =>
              entry === association || (entry.id === -1 && entry.label_card_id === label.id)
                ? { ...entry, id }
                : entry,
            ),
          }));
        } else {
          await queryClient.invalidateQueries({ queryKey: prefix });
        }
      },
    );
    toast.success(t(notice));
  };

  /** Puts an existing label on, or takes it off when it is on. */
  const toggleLabel = async (row: ListRow, label: Label): Promise<void> => {
    const active = row.card.label_cards_active.find((entry) => entry.label_card_id === label.id);
    try {
      if (!active) {
        await activate(row, label, 'label_activated_successfully');
        return;
      }
      await write(
        () => {
          patchCard(row.card_id, (card) => ({
            ...card,
            label_cards_active: card.label_cards_active.filter(
              (entry) => entry.label_card_id !== label.id,
            ),
          }));
        },
        () => service.deactivateLabel(active.id),
      );
      toast.success(t('label_successfully_removed'));
    } catch {
      toast.error(t('something_went_wrong'));
    }
  };

  /** A typed name: the label of that name, else a new label in a random colour, then put on. */
  const addLabelByName = async (row: ListRow, labels: readonly Label[], typed: string) => {
    const choice = labelChoice(labels, typed);
    if (choice.kind === 'none') return;
    if (choice.kind === 'existing') {
      if (!row.card.label_cards_active.some((entry) => entry.label_card_id === choice.label.id)) {
        await toggleLabel(row, choice.label);
      }
      return;
    }
    try {
      const answer: unknown = await labelService.create({
        name: choice.name,
        color: randomLabelColor(),
        environment_id: environmentId,
        sort: 0,
      });
      const record = isRecord(answer) ? (answer.label ?? answer.data ?? answer) : null;
      const id = isRecord(record) ? Number(record.id) : Number.NaN;
      if (!Number.isInteger(id) || id <= 0 || !isRecord(record)) throw new Error('no label id');
      const label: Label = {
        id,
        name: choice.name,
        color: typeof record.color === 'string' ? record.color : '',
        environment_id: environmentId,
        sort: 0,
      };
      await activate(row, label, 'label_created_and_activated_successfully');
    } catch {
      toast.error(t('something_went_wrong'));
    } finally {
      await queryClient.invalidateQueries({ queryKey: labelDefinitionsKey(environmentId) });
    }
  };

  return {
    create,
    move,
    setStatus,
    concludeAllPending,
    setDueDay,
    toggleAssignee,
    toggleLabel,
    addLabelByName,
  };
}

export type ListActions = ReturnType<typeof useListActions>;
