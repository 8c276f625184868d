import type { DropTarget } from './sidebar-drop';

/** A droppable row on screen. */
export interface RowBox {
  readonly top: number;
  readonly height: number;
  readonly kind: DropTarget['kind'];
}

/**
 * The heights a keyboard drag stops at, top to bottom: in each band of a folder row (before, into,
 * after) and in each half of the other rows, so that every drop the pointer can make is reachable.
 */
export function keyboardStops(rows: readonly RowBox[]): number[] {
  const fractions = (kind: RowBox['kind']) =>
    kind === 'folder' ? [0.125, 0.5, 0.875] : kind === 'environment' ? [0.25, 0.75] : [0.5];
  return rows
    .flatMap((row) => fractions(row.kind).map((fraction) => row.top + row.height * fraction))
    .sort((a, b) => a - b);
}

/** The next stop above or below the dragged row's centre, if any. */
export function nextStop(
  stops: readonly number[],
  centre: number,
  direction: 'up' | 'down',
): number | null {
  if (direction === 'down') return stops.find((stop) => stop > centre + 0.5) ?? null;
  return [...stops].reverse().find((stop) => stop < centre - 0.5) ?? null;
}
