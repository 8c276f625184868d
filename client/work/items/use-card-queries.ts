import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { labelService } from '../labels/label-service';
import {
  ALL_CARDS_STALE_MS,
  allCardsKey,
  DEFAULT_SECTION_QUERY,
  LABELS_CARD_STALE_MS,
  SECTION_CARDS_STALE_MS,
  labelsCardKey,
  sectionCardsKey,
  type SectionQuery,
} from '../work-keys';
import { cardService } from './card-service';
import type { SectionPage } from './card-types';

/**
 * A section's placements page after page, held where the item index finds them, so that every
 * item operation and event reaches them.
 */
export function useSectionCards(
  environmentId: number,
  sectionId: number,
  query: SectionQuery = DEFAULT_SECTION_QUERY,
) {
  return useInfiniteQuery({
    queryKey: sectionCardsKey(environmentId, sectionId, query),
    queryFn: ({ pageParam }) => cardService.sectionPage(sectionId, pageParam, query.perPage),
    initialPageParam: 1,
    getNextPageParam: (last: SectionPage) =>
      last.current_page < last.last_page ? last.current_page + 1 : undefined,
    staleTime: SECTION_CARDS_STALE_MS,
  });
}

/** The environment's labels for an item's label menu. */
export function useLabelsCard(environmentId: number | null) {
  return useQuery({
    queryKey: labelsCardKey(environmentId ?? 0),
    queryFn: () => labelService.list(environmentId ?? 0),
    enabled: environmentId !== null && environmentId > 0,
    staleTime: LABELS_CARD_STALE_MS,
  });
}

/** The company's items matching a title, for parent and target pickers. */
export function useAllCards(companyId: number | null, search: string) {
  return useInfiniteQuery({
    queryKey: allCardsKey(companyId ?? 0, search),
    queryFn: ({ pageParam }) => cardService.allCards(companyId ?? 0, search, pageParam),
    initialPageParam: 1,
    getNextPageParam: (last) => (last.next_page_url ? last.current_page + 1 : undefined),
    enabled: companyId !== null && companyId > 0,
    staleTime: ALL_CARDS_STALE_MS,
  });
}
