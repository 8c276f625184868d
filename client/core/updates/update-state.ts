import type { InstallKind } from '../host-bridge/host-updater';

/** Where the update cycle stands. */
export type UpdateStatus = 'idle' | 'checking' | 'downloading' | 'ready' | 'installing' | 'error';

export interface UpdateState {
  readonly status: UpdateStatus;
  readonly version: string;
  readonly notes: string;
  /** 0 to 1 while downloading; 1 once the package is in. */
  readonly progress: number;
  readonly error: string;
  readonly isCritical: boolean;
  /** How this install takes the update (from the host's offer). */
  readonly installKind: InstallKind;
  /**
   * A system package's update once handed to the desktop: whether an installer opened, and the
   * command that installs it otherwise. Null before.
   */
  readonly handoff: { readonly opened: boolean; readonly command: string } | null;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  status: 'idle',
  version: '',
  notes: '',
  progress: 0,
  error: '',
  isCritical: false,
  installKind: 'executable',
  handoff: null,
};

/** A package is on its way or waiting to be installed: a new check would only disturb it. */
export function blocksCheck(status: UpdateStatus): boolean {
  return status === 'downloading' || status === 'ready' || status === 'installing';
}

/** Statuses under which the banner shows. */
export function showsBanner(status: UpdateStatus): boolean {
  return status === 'ready' || status === 'installing';
}
