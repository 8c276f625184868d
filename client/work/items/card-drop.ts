/** Where an item dragged on a board lands, and moves of placeholders that wait for their ids. */

export type DropTarget =
  /** The gap before the item at `index` of the column as shown (the column's length: after the last). */
  | { readonly kind: 'gap'; readonly index: number }
  | { readonly kind: 'top' | 'empty' | 'header' | 'bottom' }
  /** Dropped on another item of the column. */
  | { readonly kind: 'item'; readonly itemId: string }
  /** Dropped on the dragged item itself. */
  | { readonly kind: 'self' };

export interface DropInput {
  /** The target column's loaded item ids in order at drag start (with the dragged one if it is there). */
  readonly column: readonly string[];
  readonly draggedId: string;
  /** Whether the dragged item comes from the target column. */
  readonly sameColumn: boolean;
  readonly target: DropTarget;
}

/**
 * The insert index in the target column's list without the dragged item, clamped to 0..length;
 * null when the target names an item the column does not hold.
 */
export function dropIndex({ column, draggedId, sameColumn, target }: DropInput): number | null {
  const startIndex = column.indexOf(draggedId);
  const fromHere = sameColumn && startIndex >= 0;
  const without = column.filter((id) => id !== draggedId);
  let index: number;
  switch (target.kind) {
    case 'gap':
      index = fromHere && startIndex < target.index ? target.index - 1 : target.index;
      break;
    case 'top':
    case 'empty':
    case 'header':
      index = 0;
      break;
    case 'bottom':
      index = without.length;
      break;
    case 'item': {
      const found = fromHere ? column.indexOf(target.itemId) : without.indexOf(target.itemId);
      if (found < 0) return null;
      index = found;
      break;
    }
    case 'self':
      index = fromHere ? startIndex : without.length;
      break;
  }
  return Math.min(Math.max(0, index), without.length);
}

/** A move asked for a placeholder: sent with the real ids once the creation answers. */
export interface QueuedMove {
  readonly sectionId: number;
  readonly index: number;
}

/** The latest move of each placeholder, by its id. */
export class PlaceholderMoves {
  private readonly moves = new Map<string, QueuedMove>();

  remember(placeholderId: number | string, move: QueuedMove): void {
    this.moves.set(String(placeholderId), move);
  }

  /** The queued move, forgotten once taken. */
  take(placeholderId: number | string): QueuedMove | undefined {
    const key = String(placeholderId);
    const move = this.moves.get(key);
    this.moves.delete(key);
    return move;
  }

  forget(placeholderId: number | string): void {
    this.moves.delete(String(placeholderId));
  }
}

/** The page's queue of placeholder moves. */
export const placeholderMoves = new PlaceholderMoves();
