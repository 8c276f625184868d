import { AxiosError } from 'axios';
import {
  ADMIN_TOKEN_EXPIRES_AT_KEY,
  ADMIN_TOKEN_KEY,
  type AdminApiClient,
} from '../../api/admin-api-client';
import { i18n } from '../../localisation/i18n';

export interface StaffUser {
  readonly id?: number;
  readonly name?: string;
  readonly email?: string;
  readonly [field: string]: unknown;
}

/** What the staff sign-in screen receives when signing in fails. */
export interface StaffSignInFailure {
  readonly status: number;
  readonly message: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** True when a staff token is stored and its expiry, if any, is still ahead. */
export function hasLiveStaffToken(storage: Pick<Storage, 'getItem'>, now: number): boolean {
  const token = storage.getItem(ADMIN_TOKEN_KEY);
  if (!token) return false;
  const expiresAt = storage.getItem(ADMIN_TOKEN_EXPIRES_AT_KEY);
  if (expiresAt === null || expiresAt === '') return true;
  const instant = Date.parse(expiresAt);
  // An unreadable expiry counts as expired; one equal to now too.
  return Number.isFinite(instant) && instant > now;
}

export function clearStaffToken(storage: Pick<Storage, 'removeItem'>): void {
  storage.removeItem(ADMIN_TOKEN_KEY);
  storage.removeItem(ADMIN_TOKEN_EXPIRES_AT_KEY);
}

/** The message shown for a failed staff sign-in. */
export function staffSignInFailure(error: unknown): StaffSignInFailure {
  const response = error instanceof AxiosError ? error.response : undefined;
  const status = response?.status ?? 0;
  const body: unknown = response?.data;
  if (isRecord(body) && typeof body.message === 'string' && body.message !== '') {
    return { status, message: body.message };
  }
  if (status === 401) return { status, message: i18n.t('admin_invalid_credentials') };
  if (status === 403) return { status, message: i18n.t('admin_access_restricted') };
  return { status, message: i18n.t('admin_panel_unreachable') };
}

/** The staff endpoints. */
export function staffService(client: AdminApiClient) {
  return {
    async me(): Promise<StaffUser | null> {
      const body = await client.get('/admin/auth/me');
      return isRecord(body) && isRecord(body.user) ? body.user : null;
    },
    async login(
      email: string,
      password: string,
    ): Promise<{ token: string; expiresAt: string | null; user: StaffUser | null }> {
      const body = await client.post('/admin/auth/login', { email, password });
      if (!isRecord(body) || typeof body.token !== 'string' || body.token === '') {
        throw new Error('Unexpected staff sign-in answer');
      }
      return {
        token: body.token,
        expiresAt: typeof body.expires_at === 'string' ? body.expires_at : null,
        user: isRecord(body.user) ? body.user : null,
      };
    },
    async logout(): Promise<void> {
      await client.post('/admin/auth/logout');
    },
  };
}
