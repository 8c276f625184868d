import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { buildSettings } from '../config/build-settings';
import { DesktopUpdater } from './desktop-updater';
import type { UpdateState } from './update-state';

let pageUpdater: DesktopUpdater | undefined;

/** The page's one update cycle, made on first use. */
function thePageUpdater(): DesktopUpdater {
  pageUpdater ??= new DesktopUpdater({ apiBaseUrl: buildSettings.apiBaseUrl });
  return pageUpdater;
}

export interface DesktopUpdate extends UpdateState {
  /** Installs the ready update and relaunches the application. */
  readonly apply: () => void;
}

/**
 * The desktop application's updates (host only): checks at mount and every hour while mounted,
 * and the state the update banner shows.
 */
export function useDesktopUpdate(updater: DesktopUpdater = thePageUpdater()): DesktopUpdate {
  const state = useSyncExternalStore(updater.subscribe, updater.getState);
  useEffect(() => updater.start(), [updater]);
  const apply = useCallback(() => void updater.apply(), [updater]);
  return { ...state, apply };
}
