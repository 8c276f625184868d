import { createContext, useContext } from 'react';
import type { Environment } from './environment-types';

/**
 * What the dialogs need of the selected environment's owner: show an edited record at once (and
 * the old one again when the edit fails), forget a deleted one, fetch it again.
 */
export interface SelectionAccess {
  readonly selected: Environment | null;
  readonly show: (environment: Environment) => void;
  readonly clear: () => void;
  readonly refresh: () => void;
}

/** Without an owner there is nothing to show or forget but the stored selection. */
export const NO_SELECTION_OWNER: SelectionAccess = {
  selected: null,
  show: () => undefined,
  clear: () => undefined,
  refresh: () => undefined,
};

export const SelectionAccessContext = createContext<SelectionAccess>(NO_SELECTION_OWNER);

export function useSelectionAccess(): SelectionAccess {
  return useContext(SelectionAccessContext);
}
