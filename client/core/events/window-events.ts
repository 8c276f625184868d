/** Window events by which screens and owners of different areas tell each other of changes. */
export const MANUAL_STATUS_CHANGE_EVENT = 'tovu:manual-status-change';
export const PRESENCE_SNAPSHOT_EVENT = 'tovu:presence-snapshot';

export interface StatusAnnouncement {
  readonly status: string;
  readonly is_auto?: boolean;
}

export function dispatchWindowEvent(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

export function announceStatus(announcement: StatusAnnouncement): void {
  dispatchWindowEvent(MANUAL_STATUS_CHANGE_EVENT, announcement);
}
