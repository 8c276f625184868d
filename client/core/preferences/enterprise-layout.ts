import type { LayoutPreferences, PanelSize, ViewStyle } from './preferences-service';

export const DEFAULT_PANEL_SIZE: PanelSize = 'sidebar';

/** The view style a path belongs to. */
export function viewStyleForPath(pathname: string): ViewStyle {
  if (pathname.includes('/my-tasks/calendar')) return 'my_calendar_style';
  if (pathname.includes('/my-tasks')) return 'my_tasks_style';
  if (pathname.includes('/notes')) return 'my_notes_style';
  if (pathname.includes('/chat')) return 'chats_style';
  return 'my_tasks_style';
}

export function panelSizeFor(layout: LayoutPreferences, pathname: string): PanelSize {
  return layout[viewStyleForPath(pathname)]?.card_painel_size ?? DEFAULT_PANEL_SIZE;
}

/** The company segment of a path ("/c/{company}/..."), or null. */
export function companySegmentOf(pathname: string): string | null {
  const match = /(?:^|\/)c\/([^/]+)/.exec(pathname);
  return match?.[1] ?? null;
}
