import { createContext, useContext } from 'react';
import type { Environment } from './environment-types';

/**
 * The environment dialogs, mounted once inside the company frame, opened from the environment
 * frame, the sidebar and the folder page.
 */
export interface EnvironmentDialogs {
  /** Creation of a folder or an environment; with `replaceEnvironmentId`, the replacement mode. */
  readonly openCreate: (options?: { replaceEnvironmentId?: number }) => void;
  readonly openEdit: (environment: Environment) => void;
  readonly openIcon: (environment: Environment) => void;
  readonly openSettings: (environment: Environment) => void;
  readonly openShare: (environment: Environment) => void;
  /** Asks, deletes, and on 403 (the company's last environment) opens the replacement mode. */
  readonly confirmDelete: (environment: Environment) => void;
}

export const EnvironmentDialogsContext = createContext<EnvironmentDialogs | null>(null);

export function useEnvironmentDialogs(): EnvironmentDialogs {
  const value = useContext(EnvironmentDialogsContext);
  if (!value)
    throw new Error('useEnvironmentDialogs must be used inside EnvironmentDialogsProvider');
  return value;
}
