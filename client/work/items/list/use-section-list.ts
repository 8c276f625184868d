import { useInfiniteQuery, useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { format } from 'date-fns';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { toServiceError } from '../../../core/api/service-error';
import { labelService, type Label } from '../../labels/label-service';
import { labelDefinitionsKey } from '../../labels/use-labels';
import type { MemberUser } from '../../members/member-types';
import { optimisticWrite } from '../../optimistic-write';
import { sectionCardsKey, sectionListPrefix, SECTION_CARDS_STALE_MS } from '../../work-keys';
import { insertPlacement, patchCardEverywhere, removePlacement, writeCard } from '../card-cache';
import {
  buildPlaceholder,
  isRecord,
  placeholderId,
  randomLabelColor,
  type Card,
  type CardPivot,
  type LabelActive,
  type SectionPage,
} from '../card-types';
import { labelChoice } from './label-choice';
import { listService, type ListService } from './list-service';
import { withFirstPage } from './section-pages';
import {
  finishBody,
  pendingItemsOf,
  STATUS_NOTICE,
  type PendingItems,
  type StatusMove,
} from './status-moves';

type Pages = InfiniteData<SectionPage, number>;

/** A section's rows, page after page of 20. */
export function useSectionRows(
  environmentId: number,
  sectionId: number,
  service: ListService = listService,
) {
  return useInfiniteQuery({
    queryKey: sectionCardsKey(environmentId, sectionId),
    queryFn: ({ pageParam }) => service.sectionPage(sectionId, pageParam),
    initialPageParam: 1,
    getNextPageParam: (last: SectionPage) =>
      last.current_page < last.last_page ? last.current_page + 1 : undefined,
    staleTime: SECTION_CARDS_STALE_MS,
  });
}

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
 * The changes made from the section list. Each is written into every cache holding the item
 * first and put back, with its notice, when the service refuses it.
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

  const change = <T>(
    cardId: number,
    patch: (card: Record<string, unknown>) => Record<string, unknown>,
    request: () => Promise<T>,
  ) =>
    writeCard(
      queryClient,
      cardId,
      [prefix],
      () => {
        patchCardEverywhere(queryClient, cardId, patch);
      },
      request,
    );

  /** Adds the row at the end of its section at once; the answer's first page then replaces it. */
  const create = async (section: ListSection, title: string): Promise<void> => {
    const key = sectionCardsKey(environmentId, section.id);
    const row = buildPlaceholder({
      id: placeholderId(Math.random, true),
      title,
      environmentId,
      sectionId: section.id,
      userId,
    });
    await queryClient.cancelQueries({ queryKey: key });
    insertPlacement(queryClient, environmentId, section.id, row, 'end');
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
      removePlacement(queryClient, row.card_id, section.id);
      const first = created.firstPage;
      if (first && first.data.some((entry) => entry.card_id === created.card?.id)) {
        queryClient.setQueryData<Pages>(key, (data) => withFirstPage(data, first) as Pages);
      } else {
        await queryClient.invalidateQueries({ queryKey: key });
      }
      toast.success(t('task_created_successfully'));
    } catch {
      removePlacement(queryClient, row.card_id, section.id);
      toast.error(t('pipeline_data_create_row_error'));
    }
  };

  /** Moves a row to an index of a section, then sends that index as its position. */
  const move = async (row: CardPivot, toSectionId: number, index: number): Promise<void> => {
    const moved: CardPivot = {
      ...row,
      pipeline_id: toSectionId,
      card: { ...row.card, pipeline_id: toSectionId },
    };
    try {
      const card = await writeCard(
        queryClient,
        row.card_id,
        [prefix],
        () => {
          removePlacement(queryClient, row.card_id, row.pipeline_id);
          insertPlacement(queryClient, environmentId, toSectionId, moved, index);
          patchCardEverywhere(queryClient, row.card_id, (cached) => ({
            ...cached,
            pipeline_id: toSectionId,
          }));
        },
        () => service.order(row.card_pivot_id, toSectionId, index),
      );
      if (card)
        patchCardEverywhere(queryClient, row.card_id, { ...card, pipeline_id: toSectionId });
    } catch {
      toast.error(t('Erro ao mover card!'));
    }
  };

  /** Changes the status; a refused completion with open children answers them. */
  const setStatus = async (
    row: CardPivot,
    statusMove: StatusMove,
  ): Promise<PendingItems | null> => {
    const body = finishBody(row.card_id, statusMove, new Date());
    try {
      await change(
        row.card_id,
        (card) => ({ ...card, date_conclusion: body.date_conclusion, progress: body.progress }),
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
  const setDueDay = async (row: CardPivot, day: Date | null): Promise<void> => {
    const date = day ? format(day, 'yyyy-MM-dd') : null;
    try {
      await change(
        row.card_id,
        (card) => ({ ...card, due_date: date ? `${date} 00:00:00` : null, date }),
        () => service.update(row.card_id, { due_date: day ? format(day, 'dd/MM/yyyy') : null }),
      );
      toast.success(t(day ? 'date_updated_successfully' : 'date_removed_successfully'));
    } catch {
      toast.error(t('error_updating_date'));
    }
  };

  const toggleAssignee = async (row: CardPivot, user: MemberUser): Promise<void> => {
    const assigned = row.card.responsable.some((entry) => entry.user.id === user.id);
    const entry = {
      user: {
        id: user.id,
        name: user.name,
        profile_photo_path: user.profile_photo_path,
        color: user.color_icon_enterprise?.color ?? null,
        icon_color: null,
        letter: user.color_icon_enterprise?.letter ?? null,
      },
    };
    try {
      await change(
        row.card_id,
        (card) => {
          const list = (card as unknown as Card).responsable;
          return {
            ...card,
            responsable: assigned
              ? list.filter((held) => held.user.id !== user.id)
              : [...list, entry],
          };
        },
        () =>
          assigned
            ? service.removeResponsable(row.card_id, user.id)
            : service.addResponsable(row.card_id, user.id, companyId),
      );
      toast.success(
        t(assigned ? 'responsible_successfully_removed' : 'responsible_allocated_successfully'),
      );
    } catch {
      toast.error(t(assigned ? 'error_removing_responsible' : 'error_allocating_responsible_task'));
    }
  };

  const labelsOf = (card: Record<string, unknown>) => (card as unknown as Card).label_cards_active;

  /** Puts a label on with a placeholder association, which the answer's id then replaces. */
  const activate = async (row: CardPivot, label: Label, notice: string) => {
    const association: LabelActive = {
      id: placeholderId(Math.random, true),
      label_card_id: label.id,
      label_card: { id: label.id, name: label.name, color: label.color },
    };
    const id = await change(
      row.card_id,
      (card) => ({ ...card, label_cards_active: [...labelsOf(card), association] }),
      () => service.activateLabel(row.card_id, label.id),
    );
    if (id === null) {
      await queryClient.invalidateQueries({ queryKey: prefix });
    } else {
      patchCardEverywhere(queryClient, row.card_id, (card) => ({
        ...card,
        label_cards_active: labelsOf(card).map((held) =>
          held.id === association.id ? { ...held, id } : held,
        ),
      }));
    }
    toast.success(t(notice));
  };

  /** Puts an existing label on, or takes it off when it is on. */
  const toggleLabel = async (row: CardPivot, label: Label): Promise<void> => {
    const active = row.card.label_cards_active.find((entry) => entry.label_card_id === label.id);
    try {
      if (!active) {
        await activate(row, label, 'label_activated_successfully');
        return;
      }
      await change(
        row.card_id,
        (card) => ({
          ...card,
          label_cards_active: labelsOf(card).filter((held) => held.label_card_id !== label.id),
        }),
        () => service.deactivateLabel(active.id),
      );
      toast.success(t('label_successfully_removed'));
    } catch {
      toast.error(t('error_updating_labels'));
    }
  };

  /** A typed name: the label of that name, else a new label in a random colour, then put on. */
  const addLabelByName = async (row: CardPivot, labels: readonly Label[], typed: string) => {
    const choice = labelChoice(labels, typed);
    if (choice.kind === 'none') return;
    if (choice.kind === 'existing') {
      if (!row.card.label_cards_active.some((entry) => entry.label_card_id === choice.label.id)) {
        await toggleLabel(row, choice.label);
      }
      return;
    }
    try {
      const color = randomLabelColor();
      const answer: unknown = await labelService.create({
        name: choice.name,
        color,
        environment_id: environmentId,
        sort: 0,
      });
      const record = isRecord(answer) ? (answer.label ?? answer.data ?? answer) : null;
      const id = isRecord(record) ? Number(record.id) : Number.NaN;
      if (!Number.isInteger(id) || id <= 0) throw new Error('label without id');
      const label: Label = { id, name: choice.name, color, environment_id: environmentId, sort: 0 };
      await activate(row, label, 'label_created_and_activated_successfully');
    } catch {
      toast.error(t('error_updating_labels'));
    } finally {
      await queryClient.invalidateQueries({ queryKey: labelDefinitionsKey(environmentId) });
    }
  };

  /** Takes the row out of its section while `request` runs; it comes back on failure. */
  const leave = <T>(row: CardPivot, request: () => Promise<T>) =>
    optimisticWrite(
      queryClient,
      [prefix],
      () => {
        removePlacement(queryClient, row.card_id, row.pipeline_id);
      },
      request,
    );

  return {
    create,
    move,
    setStatus,
    concludeAllPending,
    setDueDay,
    toggleAssignee,
    toggleLabel,
    addLabelByName,
    leave,
  };
}

export type ListActions = ReturnType<typeof useListActions>;
