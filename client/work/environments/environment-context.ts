import { createContext, useContext } from 'react';
import type { Environment, ViewOption } from './environment-types';

/** The open environment of the company frame and what may be done with it. */
export interface EnvironmentContextValue {
  /** The selected environment; persisted under "selectedEnvironment". */
  readonly environment: Environment | null;
  /** The address names an environment whose record is still being asked for. */
  readonly isResolvingRoute: boolean;
  /** Unsaved environment changes somewhere on the page ("isEnviromentDirty"). */
  readonly isDirty: boolean;
  readonly selectEnvironment: (environment: Environment | null) => void;
  /** Reads the selected environment again; only the latest refresh's answer applies. */
  readonly refreshEnvironment: () => Promise<void>;
  /** Changes one field's visibility at once and sends it after the field's debounce. */
  readonly updateFieldVisibility: (field: string | number, option: ViewOption) => void;
  readonly setDirty: (dirty: boolean) => void;
}

export const EnvironmentContext = createContext<EnvironmentContextValue | null>(null);

export function useEnvironment(): EnvironmentContextValue {
  const value = useContext(EnvironmentContext);
  if (!value) throw new Error('useEnvironment must be used inside EnvironmentProvider');
  return value;
}
