import { apiClient } from '../../../core/api/main-api-client';
import { serviceCall } from '../../../core/api/service-error';
import { cardService } from '../card-service';
import { asSectionPage, type Card, type SectionPage } from '../card-types';
import { LIST_PER_PAGE } from './section-pages';

/** An item offered by the parent pickers, with the environment of its current placement. */
export interface PickableItem {
  readonly id: number;
  readonly title: string;
  readonly environmentId: number;
}

export function asPickable(card: Card): PickableItem {
  const placement = card.card_pivots_filtered[0] ?? card.card_pivots[0];
  return { id: card.id, title: card.title, environmentId: placement?.environment?.id ?? 0 };
}

/** The item requests plus a section's page of the list; screens take a stand-in in tests. */
export const listService = {
  ...cardService,
  sectionPage: (sectionId: number, page: number): Promise<SectionPage> =>
    serviceCall(async () =>
      asSectionPage(
        (
          await apiClient.get(`/pipeline/cards/${String(sectionId)}`, {
            params: { nextPage: page, per_page: LIST_PER_PAGE },
          })
        ).data,
      ),
    ),
};

export type ListService = typeof listService;
