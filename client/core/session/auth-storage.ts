import { TOKEN_KEY } from '../api/api-client';
import { asUser, type RoleRecord, type User } from './auth-types';

export const USER_KEY = 'user';
export const ROLE_KEY = 'role';
export const PERMISSIONS_KEY = 'permissions';
export const VERIFY_EMAIL_COOLDOWN_KEY = 'verifyEmailCooldown';
export const WELCOME_ONBOARDING_KEY = 'tovu_show_welcome_onboarding';
export { TOKEN_KEY };

function read(storage: Storage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function write(storage: Storage, key: string, value: string): void {
  try {
    storage.setItem(key, value);
  } catch {
    // Storage refused (full or disabled): the session lives in memory for this page.
  }
}

/** JSON stored under the key; the texts "undefined" and "null" count as absent. */
function readJson(storage: Storage, key: string): unknown {
  const raw = read(storage, key);
  if (raw === null || raw === '' || raw === 'undefined' || raw === 'null') return null;
  try {
    return JSON.parse(raw);
  } catch {
    return null;
  }
}

export function readStoredUser(): User | null {
  return asUser(readJson(localStorage, USER_KEY));
}

export function readStoredToken(): string | null {
  return read(localStorage, TOKEN_KEY) || null;
}

export function readStoredRole(): RoleRecord | null {
  const role = readJson(sessionStorage, ROLE_KEY);
  return typeof role === 'string' || (typeof role === 'object' && role !== null)
    ? (role as RoleRecord)
    : null;
}

export function readStoredPermissions(): unknown[] {
  const permissions = readJson(localStorage, PERMISSIONS_KEY);
  return Array.isArray(permissions) ? permissions : [];
}

export function storeUser(user: User): void {
  write(localStorage, USER_KEY, JSON.stringify(user));
}

export function storeRole(role: RoleRecord | null): void {
  write(sessionStorage, ROLE_KEY, JSON.stringify(role));
}

export function storeSession(session: {
  user: User;
  token: string;
  role: RoleRecord | null;
  permissions: readonly unknown[];
}): void {
  storeUser(session.user);
  write(localStorage, TOKEN_KEY, session.token);
  storeRole(session.role);
  write(localStorage, PERMISSIONS_KEY, JSON.stringify(session.permissions));
}

export function clearBrowserStorage(): void {
  try {
    localStorage.clear();
  } catch {
    // Nothing more to do.
  }
  try {
    sessionStorage.clear();
  } catch {
    // Nothing more to do.
  }
}

export function markWelcomeOnboarding(): void {
  write(localStorage, WELCOME_ONBOARDING_KEY, '1');
}
