/** Where a row was dropped: on a row, or on the start or the end of a section's group. */
export type ListDropTarget =
  | { readonly kind: 'row'; readonly id: string }
  | { readonly kind: 'start' }
  | { readonly kind: 'end' };

export interface ListDrop {
  /** The target section's loaded row ids in their order at drag start. */
  readonly targetIds: readonly string[];
  readonly draggedId: string;
  /** True when the row is dragged within its own section. */
  readonly sameSection: boolean;
  readonly target: ListDropTarget;
}

/**
 * The index a dragged row takes in the target section's list without it, clamped to that list.
 * Dropped on a row of its own section it takes that row's index at drag start (after a row below
 * it, in place of a row above it); on itself it keeps its index.
 */
export function listDropIndex({ targetIds, draggedId, sameSection, target }: ListDrop): number {
  const without = targetIds.filter((id) => id !== draggedId);
  const clamp = (index: number) => Math.min(Math.max(0, index), without.length);
  if (target.kind === 'start') return 0;
  if (target.kind === 'end') return without.length;
  if (target.id === draggedId) return clamp(targetIds.indexOf(draggedId));
  const index = sameSection ? targetIds.indexOf(target.id) : without.indexOf(target.id);
  return index < 0 ? without.length : clamp(index);
}
