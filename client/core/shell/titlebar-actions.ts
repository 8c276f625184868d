import { navEnabled, type NavEnabled } from '../host-bridge/nav-state';

export type TitlebarAction = 'toggle-sidebar' | 'back' | 'forward';

/** What a title-bar button asks of the shell, or null for anything else. */
export function titlebarAction(payload: unknown): TitlebarAction | null {
  return payload === 'toggle-sidebar' || payload === 'back' || payload === 'forward'
    ? payload
    : null;
}

/** The history step of a title-bar action (the sidebar toggle has none). */
export function historyStep(action: TitlebarAction): number | null {
  if (action === 'back') return -1;
  if (action === 'forward') return 1;
  return null;
}

/**
 * The history buttons from the browser history: the router keeps its index in the entry's state
 * (`idx`); an entry without one is the first.
 */
export function navEnabledFromHistory(history: Pick<History, 'state' | 'length'>): NavEnabled {
  const state: unknown = history.state;
  const raw = typeof state === 'object' && state !== null ? (state as { idx?: unknown }).idx : 0;
  const index = typeof raw === 'number' && Number.isInteger(raw) && raw >= 0 ? raw : 0;
  return navEnabled(index, history.length);
}
