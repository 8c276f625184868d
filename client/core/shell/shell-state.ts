import { useSyncExternalStore } from 'react';

/**
 * What the shell shows on behalf of other areas, and what it asks of them: the conversation
 * registry feeds the unread total and the conversations button's target, the notification list
 * its dot; the global search and the notes area follow the search toggle and new-note requests.
 */
export interface ShellState {
  readonly unreadTotal: number;
  readonly hasUnreadNotifications: boolean;
  /** The conversations button's target inside the company (e.g. "chat/12/messages"). */
  readonly conversationsPath: string | null;
  readonly searchOpen: boolean;
  readonly notificationPanelOpen: boolean;
  /** The notification panel stays open beside the content, which narrows for it. */
  readonly notificationPanelPinned: boolean;
  /** Grows by one for each new-note request. */
  readonly newNoteRequests: number;
}

let state: ShellState = {
  unreadTotal: 0,
  hasUnreadNotifications: false,
  conversationsPath: null,
  searchOpen: false,
  notificationPanelOpen: false,
  notificationPanelPinned: false,
  newNoteRequests: 0,
};
const listeners = new Set<() => void>();

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function getShellState(): ShellState {
  return state;
}

export function updateShellState(patch: Partial<ShellState>): void {
  state = { ...state, ...patch };
  for (const listener of listeners) listener();
}

export function toggleGlobalSearch(): void {
  updateShellState({ searchOpen: !state.searchOpen });
}

export function toggleNotificationPanel(): void {
  updateShellState({ notificationPanelOpen: !state.notificationPanelOpen });
}

export function requestNewNote(): void {
  updateShellState({ newNoteRequests: state.newNoteRequests + 1 });
}

export function useShellState(): ShellState {
  return useSyncExternalStore(subscribe, getShellState);
}
