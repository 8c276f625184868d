import { useInfiniteQuery } from '@tanstack/react-query';
import type { Label } from '../../labels/label-service';
import type { MemberUser } from '../../members/member-types';
import { SECTION_CARDS_STALE_MS, sectionCardsKey } from '../../work-keys';
import type { StatusResult, StatusMove } from '../card-operations';
import type { CardPivot, CardUser, SectionPage } from '../card-types';
import { useCardOperations } from '../use-card-operations';
import { LIST_PER_PAGE } from './section-pages';
import { listService, type ListService } from './list-service';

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

export function asCardUser(person: MemberUser): CardUser {
  return {
    id: person.id,
    name: person.name,
    profile_photo_path: person.profile_photo_path,
    color: person.color_icon_enterprise?.color ?? null,
    icon_color: null,
    letter: person.color_icon_enterprise?.letter ?? null,
  };
}

export interface ListActionsContext {
  readonly environmentId: number;
  readonly companyId: number;
  readonly userId: number;
}

/** The section list's changes, through the item operations (caches first, rollback, notices). */
export function useListActions({ environmentId, companyId, userId }: ListActionsContext) {
  const operations = useCardOperations();
  return {
    operations,
    /** A row at the end of its section at once; the answer's first page replaces the section's. */
    create: (sectionId: number, title: string) =>
      operations.createInSection({
        environmentId,
        sectionId,
        title,
        top: false,
        userId,
        negativeId: true,
        failureKey: 'pipeline_data_create_row_error',
        body: {
          refresh_pipeline: true,
          list_page: 1,
          list_per_page: LIST_PER_PAGE,
          list_order: 'asc',
          list_sort_by: 'sort',
          search: '',
          filters: {},
        },
      }),
    move: (row: CardPivot, toSectionId: number, index: number) =>
      operations.move({
        environmentId,
        pivot: row,
        fromSectionId: row.pipeline_id,
        toSectionId,
        index,
      }),
    setStatus: (row: CardPivot, move: StatusMove): Promise<StatusResult> =>
      operations.setStatus(row.card_id, move),
    concludeAllPending: (cardId: number) => operations.finishAllPending(cardId),
    setDueDay: (row: CardPivot, day: Date | null) => operations.setDueDate(row.card_id, day),
    toggleAssignee: (row: CardPivot, person: MemberUser) =>
      row.card.responsable.some((entry) => entry.user.id === person.id)
        ? operations.removeAssignee(row.card_id, person.id)
        : operations.addAssignee(row.card_id, asCardUser(person), companyId),
    toggleLabel: (row: CardPivot, label: Label) => {
      const active = row.card.label_cards_active.find((entry) => entry.label_card_id === label.id);
      return active
        ? operations.removeLabel(row.card_id, active.id)
        : operations.addLabel(row.card_id, { id: label.id, name: label.name, color: label.color });
    },
    addLabelByName: (row: CardPivot, labels: readonly Label[], name: string) =>
      operations.addLabelByName(row.card_id, environmentId, name, labels),
  };
}

export type ListActions = ReturnType<typeof useListActions>;
