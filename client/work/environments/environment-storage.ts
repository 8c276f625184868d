import { SELECTED_ENVIRONMENT_KEY } from '../../core/api/api-client';
import { asEnvironment, type Environment } from './environment-types';

/** Local flag of unsaved environment changes (the spelling is the stored key's). */
export const ENVIRONMENT_DIRTY_KEY = 'isEnviromentDirty';

/**
 * The stored selected environment, when it belongs to the company and matches the address: a
 * record whose uuid differs from the address's environment is ignored.
 */
export function readStoredEnvironment(
  companyId: number,
  routeUuid: string | null,
): Environment | null {
  try {
    const raw = sessionStorage.getItem(SELECTED_ENVIRONMENT_KEY);
    const environment = raw ? asEnvironment(JSON.parse(raw)) : null;
    if (!environment) return null;
    if (routeUuid !== null && environment.uuid !== routeUuid) return null;
    const company = Number(environment.enterprise_id);
    if (Number.isFinite(company) && company !== 0 && company !== companyId) return null;
    return environment;
  } catch {
    return null;
  }
}

/** The company of the stored selected environment, whatever the address; null without one. */
export function storedEnvironmentCompany(): number | null {
  try {
    const raw = sessionStorage.getItem(SELECTED_ENVIRONMENT_KEY);
    const company = Number(raw ? asEnvironment(JSON.parse(raw))?.enterprise_id : undefined);
    return Number.isFinite(company) && company !== 0 ? company : null;
  } catch {
    return null;
  }
}

export function storeEnvironment(environment: Environment | null): void {
  try {
    if (environment) sessionStorage.setItem(SELECTED_ENVIRONMENT_KEY, JSON.stringify(environment));
    else sessionStorage.removeItem(SELECTED_ENVIRONMENT_KEY);
  } catch {
    // The selection lives in memory for this page.
  }
}

export function readEnvironmentDirty(): boolean {
  try {
    return localStorage.getItem(ENVIRONMENT_DIRTY_KEY) === 'true';
  } catch {
    return false;
  }
}

export function storeEnvironmentDirty(dirty: boolean): void {
  try {
    if (dirty) localStorage.setItem(ENVIRONMENT_DIRTY_KEY, 'true');
    else localStorage.removeItem(ENVIRONMENT_DIRTY_KEY);
  } catch {
    // The flag lives in memory for this page.
  }
}
