/** Local-storage key of the sidebar's last width in pixels. */
export const SIDEBAR_WIDTH_KEY = 'tovu:sidebar-width';
export const SIDEBAR_MIN_WIDTH = 170;
export const SIDEBAR_MAX_WIDTH = 322;
export const SIDEBAR_DEFAULT_WIDTH = 272;
/** A press becomes a drag after this many pixels of movement. */
export const DRAG_THRESHOLD_PX = 4;

/** The stored width when it lies between the limits, else the default. */
export function storedSidebarWidth(raw: string | null): number {
  if (raw === null || raw.trim() === '') return SIDEBAR_DEFAULT_WIDTH;
  const width = Number(raw);
  return Number.isFinite(width) && width >= SIDEBAR_MIN_WIDTH && width <= SIDEBAR_MAX_WIDTH
    ? width
    : SIDEBAR_DEFAULT_WIDTH;
}

export interface SidebarSize {
  readonly width: number;
  readonly collapsed: boolean;
}

/** A press on the separator, from its start until it ends. */
export interface SidebarDrag {
  readonly startX: number;
  readonly start: SidebarSize;
  readonly moved: boolean;
  readonly current: SidebarSize;
}

export function beginDrag(startX: number, start: SidebarSize): SidebarDrag {
  return { startX, start, moved: false, current: start };
}

/**
 * The sidebar while the pointer moves: nothing before 4 pixels of movement; under 170 pixels it
 * collapses, keeping the width it had before the drag for when it reopens (dragging back over 170
 * reopens it at once); never wider than 322. A press that started collapsed only toggles when it
 * ends.
 */
export function moveDrag(drag: SidebarDrag, x: number): SidebarDrag {
  if (drag.start.collapsed) return drag;
  const delta = x - drag.startX;
  if (!drag.moved && Math.abs(delta) < DRAG_THRESHOLD_PX) return drag;
  const proposed = drag.start.width + delta;
  const current: SidebarSize =
    proposed < SIDEBAR_MIN_WIDTH
      ? { width: drag.start.width, collapsed: true }
      : { width: Math.min(proposed, SIDEBAR_MAX_WIDTH), collapsed: false };
  return { ...drag, moved: true, current };
}

export type DragEnd =
  /** A press without movement, or any press while collapsed. */
  | { readonly kind: 'toggle' }
  /** A drag that ended open: the width to show and store. */
  | { readonly kind: 'store'; readonly size: SidebarSize }
  /** A drag that ended collapsed: nothing is stored. */
  | { readonly kind: 'collapse'; readonly size: SidebarSize };

export function endDrag(drag: SidebarDrag): DragEnd {
  if (!drag.moved || drag.start.collapsed) return { kind: 'toggle' };
  return drag.current.collapsed
    ? { kind: 'collapse', size: drag.current }
    : { kind: 'store', size: drag.current };
}
