import type { Pipeline } from './section-types';

/** Sections ordered by `sort` ascending; equal sorts keep their order in the list. */
export function sortedSections<T extends Pick<Pipeline, 'sort'>>(sections: readonly T[]): T[] {
  return [...sections].sort((a, b) => a.sort - b.sort);
}

/** The columns a board shows: ordered by `sort`, hidden sections left out. */
export function boardSections<T extends Pick<Pipeline, 'sort' | 'hide'>>(
  sections: readonly T[],
): T[] {
  return sortedSections(sections).filter((section) => section.hide === 0);
}

/**
 * The index to send when a column is dragged: the moved section's position in the environment's
 * whole section list (ordered by `sort`) once the shown sections fill their slots in their new
 * order and the hidden ones keep their own slots. Without a section list at hand, its position
 * among the shown columns. -1 when the moved section is not among the shown ones.
 */
export function sectionMoveIndex(
  allSections: readonly Pick<Pipeline, 'id' | 'sort' | 'hide'>[] | null | undefined,
  shownInNewOrder: readonly number[],
  movedId: number,
): number {
  const shownIndex = shownInNewOrder.indexOf(movedId);
  if (shownIndex < 0 || !allSections || allSections.length === 0) return shownIndex;
  const shown = new Set(shownInNewOrder);
  const queue = [...shownInNewOrder];
  const slots = sortedSections(allSections).map((section) =>
    shown.has(section.id) ? queue.shift() : section.id,
  );
  return slots.indexOf(movedId);
}

/**
 * The section list after a move: the section leaves its place and is inserted at `index` (clamped)
 * of the list ordered by `sort`; every section's `sort` becomes its new 0-based index.
 */
export function moveSection<T extends Pipeline>(sections: readonly T[], id: number, index: number) {
  const ordered = sortedSections(sections);
  const from = ordered.findIndex((section) => section.id === id);
  if (from < 0) return renumbered(ordered);
  const [moved] = ordered.splice(from, 1);
  if (moved === undefined) return renumbered(ordered);
  const at = Math.max(0, Math.min(index, ordered.length));
  ordered.splice(at, 0, moved);
  return renumbered(ordered);
}

function renumbered<T extends Pipeline>(ordered: readonly T[]): T[] {
  return ordered.map((section, sort) => (section.sort === sort ? section : { ...section, sort }));
}
