import type { QueryClient } from '@tanstack/react-query';
import { createQueryClient } from '../../core/cache/query-client';
import { sectionCardsKey } from '../work-keys';
import { asCard, asCardPivot, type CardPivot } from './card-types';

/** Small fixtures of cached items for the item tests. */

export const ENVIRONMENT = 4;

export function uuidOf(id: number): string {
  return `00000000-0000-4000-8000-${String(id).padStart(12, '0')}`;
}

export function pivot(
  id: number,
  sectionId: number,
  extra: Record<string, unknown> = {},
): CardPivot {
  const placement = asCardPivot({
    id: id + 100,
    card_id: id,
    card_pivot_id: id + 100,
    pipeline_id: sectionId,
    environment_id: ENVIRONMENT,
    card: {
      id,
      uuid: uuidOf(id),
      title: `item ${String(id)}`,
      pipeline_id: sectionId,
      updated_at: '2026-12-17 10:00:00',
      ...extra,
    },
  });
  if (!placement) throw new Error('bad fixture');
  return placement;
}

/** A section's pages, cut as given: `[[1, 2], [3]]` holds items 1 and 2 on page 1, 3 on page 2. */
export function sectionPages(sectionId: number, pages: number[][], total?: number) {
  const count = total ?? pages.flat().length;
  return {
    pages: pages.map((ids, index) => ({
      data: ids.map((id) => pivot(id, sectionId)),
      total: count,
      current_page: index + 1,
      last_page: pages.length,
      per_page: 2,
    })),
    pageParams: pages.map((_, index) => index + 1),
  };
}

export function seedSection(
  queryClient: QueryClient,
  sectionId: number,
  pages: number[][],
  total?: number,
) {
  queryClient.setQueryData(
    sectionCardsKey(ENVIRONMENT, sectionId),
    sectionPages(sectionId, pages, total),
  );
}

/** The item ids per page of a cached section, and its total. */
export function sectionState(queryClient: QueryClient, sectionId: number) {
  const data = queryClient.getQueryData<ReturnType<typeof sectionPages>>(
    sectionCardsKey(ENVIRONMENT, sectionId),
  );
  return {
    pages: data?.pages.map((page) => page.data.map((entry) => entry.card_id)) ?? [],
    totals: data?.pages.map((page) => page.total) ?? [],
  };
}

export function seedDetail(
  queryClient: QueryClient,
  id: number,
  extra: Record<string, unknown> = {},
) {
  queryClient.setQueryData(['cardDataV2', uuidOf(id)], {
    card: asCard({ id, uuid: uuidOf(id), title: `item ${String(id)}`, ...extra }),
  });
}

export function freshClient(): QueryClient {
  return createQueryClient();
}
