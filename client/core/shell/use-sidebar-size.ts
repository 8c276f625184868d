import { useCallback, useRef, useState, type PointerEvent } from 'react';
import {
  beginDrag,
  endDrag,
  moveDrag,
  SIDEBAR_WIDTH_KEY,
  storedSidebarWidth,
  type SidebarDrag,
  type SidebarSize,
} from './sidebar-width';

function readStoredWidth(): number {
  try {
    return storedSidebarWidth(localStorage.getItem(SIDEBAR_WIDTH_KEY));
  } catch {
    return storedSidebarWidth(null);
  }
}

function storeWidth(width: number): void {
  try {
    localStorage.setItem(SIDEBAR_WIDTH_KEY, String(Math.round(width)));
  } catch {
    // The width still applies for this page.
  }
}

/** The sidebar's width and collapse, with the separator's pointer handlers. */
export function useSidebarSize() {
  const [size, setSize] = useState<SidebarSize>(() => ({
    width: readStoredWidth(),
    collapsed: false,
  }));
  const drag = useRef<SidebarDrag | null>(null);

  const toggle = useCallback(() => {
    setSize((current) => ({ ...current, collapsed: !current.collapsed }));
  }, []);

  const onPointerDown = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      if (event.button !== 0) return;
      event.preventDefault();
      event.currentTarget.setPointerCapture(event.pointerId);
      drag.current = beginDrag(event.clientX, size);
    },
    [size],
  );

  const onPointerMove = useCallback((event: PointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current) return;
    const next = moveDrag(current, event.clientX);
    drag.current = next;
    if (next.moved) setSize(next.current);
  }, []);

  const onPointerUp = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      const current = drag.current;
      drag.current = null;
      if (event.currentTarget.hasPointerCapture(event.pointerId)) {
        event.currentTarget.releasePointerCapture(event.pointerId);
      }
      if (!current) return;
      const end = endDrag(current);
      if (end.kind === 'toggle') {
        toggle();
        return;
      }
      setSize(end.size);
      if (end.kind === 'store') storeWidth(end.size.width);
    },
    [toggle],
  );

  const onPointerCancel = useCallback(() => {
    drag.current = null;
  }, []);

  return {
    size,
    toggle,
    separatorHandlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel },
  };
}
