import type { CardPivot, SectionPage } from '../card-types';

/** Rows per page of the section list. */
export const LIST_PER_PAGE = 20;

/** A section's loaded pages, as the infinite query holds them. */
export interface ListPages {
  readonly pages: readonly SectionPage[];
  readonly pageParams: readonly unknown[];
}

export function loadedRows(data: ListPages | undefined): CardPivot[] {
  return data ? data.pages.flatMap((page) => page.data) : [];
}

/** The section's total as the first page reports it, never below the rows loaded. */
export function sectionTotal(data: ListPages | undefined): number {
  if (!data || data.pages.length === 0) return 0;
  return Math.max(data.pages[0]?.total ?? 0, loadedRows(data).length);
}
