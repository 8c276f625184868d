import { SELECTED_ENTERPRISE_KEY, SELECTED_ENVIRONMENT_KEY } from '../api/api-client';
import { CLEAR_ENVIRONMENT_EVENT, dispatchWindowEvent } from '../events/window-events';
import { asCompany, type Company } from './enterprise-types';

/** The selected company kept in session storage, when it has a uuid. */
export function readStoredCompany(): Company | null {
  try {
    const raw = sessionStorage.getItem(SELECTED_ENTERPRISE_KEY);
    return raw ? asCompany(JSON.parse(raw)) : null;
  } catch {
    return null;
  }
}

export function storeCompany(company: Company): void {
  try {
    sessionStorage.setItem(SELECTED_ENTERPRISE_KEY, JSON.stringify(company));
  } catch {
    // The selection lives in memory for this page.
  }
}

export function forgetStoredCompany(): void {
  try {
    sessionStorage.removeItem(SELECTED_ENTERPRISE_KEY);
  } catch {
    // Nothing more to do.
  }
}

/** Drops the selected environment so that the environment owner starts without one. */
export function clearEnvironment(): void {
  try {
    sessionStorage.removeItem(SELECTED_ENVIRONMENT_KEY);
  } catch {
    // Nothing more to do.
  }
  dispatchWindowEvent(CLEAR_ENVIRONMENT_EVENT);
}
