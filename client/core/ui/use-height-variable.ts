import { useLayoutEffect, type RefObject } from 'react';

function publish(variable: string, pixels: number): void {
  document.documentElement.style.setProperty(variable, `${String(Math.round(pixels))}px`);
}

/**
 * Publishes a fixed element's height plus `marginPx` as a style variable on the root while it is
 * shown (0px otherwise), following its size, so that the page can keep that room free.
 */
export function useHeightVariable(
  element: RefObject<HTMLElement | null>,
  variable: string,
  shown: boolean,
  marginPx = 0,
): void {
  useLayoutEffect(() => {
    const node = element.current;
    if (!shown || !node) {
      publish(variable, 0);
      return;
    }
    const update = () => {
      publish(variable, node.getBoundingClientRect().height + marginPx);
    };
    update();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(update) : undefined;
    observer?.observe(node);
    return () => {
      observer?.disconnect();
      publish(variable, 0);
    };
  }, [element, variable, shown, marginPx]);
}
