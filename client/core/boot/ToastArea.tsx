import type { CSSProperties } from 'react';
import { useSyncExternalStore } from 'react';
import { Toaster } from 'sonner';
import { getTheme, subscribeTheme } from '../preferences/theme-store';

const TOAST_WIDTH: CSSProperties = { ['--width' as string]: '320px' };

/** Toasts: bottom right, 24 px from the edges, 320 px wide. */
export function ToastArea() {
  const theme = useSyncExternalStore(subscribeTheme, getTheme);
  return (
    <Toaster
      position="bottom-right"
      offset={24}
      style={TOAST_WIDTH}
      theme={theme}
      richColors
      closeButton
    />
  );
}
