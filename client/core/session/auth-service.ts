import { apiClient } from '../api/main-api-client';
import { serviceCall } from '../api/service-error';
import { APP_VERSION } from '../config/app-version';
import { appPlatform } from '../host-bridge/host-presence';
import {
  asSignInResult,
  asUser,
  type RoleRecord,
  type SignInResult,
  type User,
} from './auth-types';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export interface SignInBody {
  readonly email: string;
  readonly password: string;
  readonly lang: string;
  readonly invite?: string;
}

export interface OpenSignUpBody {
  readonly name: string;
  readonly email: string;
  readonly phone: string;
  readonly password: string;
  readonly token: string | null;
  readonly lang: string;
  readonly invite_connection_uuid?: string;
}

export interface InvitedSignUpBody {
  readonly name: string;
  readonly email: string;
  readonly password: string;
  readonly token: string;
}

export interface VerifyCodeAnswer {
  readonly user: User | null;
  readonly verified_via?: string;
}

export type RecoverAccountBody =
  | { readonly email: string; readonly token: string }
  | { readonly uuid: string; readonly token: string };

/** The answer of /auth/me: the user record plus its preferences and presence. */
export interface CurrentUserAnswer {
  readonly user: User;
  readonly preferences?: unknown;
  readonly presence?: { readonly status?: unknown; readonly away_type?: unknown } | null;
}

/** Endpoints of signing in and out; every failure becomes a ServiceError. */
export const authService = {
  signIn: (body: SignInBody): Promise<SignInResult> =>
    serviceCall(async () => {
      const response = await apiClient.post('/auth', body, {
        withCredentials: true,
        headers: { 'X-App-Platform': appPlatform(), 'X-App-Version': APP_VERSION },
      });
      return asSignInResult(response.data);
    }),

  exchangeCode: (code: string): Promise<SignInResult> =>
    serviceCall(async () =>
      asSignInResult((await apiClient.post('/auth/exchange-code', { code })).data),
    ),

  currentUser: (): Promise<CurrentUserAnswer> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get('/auth/me')).data;
      // The record itself, or wrapped in `user`.
      const record = isRecord(body) && isRecord(body.user) && !('id' in body) ? body.user : body;
      const user = asUser(record);
      if (!user || !isRecord(body)) throw new Error('Unexpected answer of /auth/me');
      const presence = isRecord(body.presence) ? body.presence : null;
      return { user, preferences: body.preferences ?? user.preferences, presence };
    }),

  signUp: (body: OpenSignUpBody | InvitedSignUpBody): Promise<unknown> =>
    serviceCall(async () => (await apiClient.post('/user', body)).data),

  invitedEmail: (invite: string): Promise<string | null> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get(`/enterprise/enjoy-by-mail/${encodeURIComponent(invite)}`)
      ).data;
      return isRecord(body) && typeof body.email === 'string' && body.email !== ''
        ? body.email
        : null;
    }),

  resendVerification: (): Promise<unknown> =>
    serviceCall(async () => (await apiClient.post('email/verification-notification')).data),

  verifyCode: (code: string): Promise<VerifyCodeAnswer> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.post('email/verify-code', { code })).data;
      const record = isRecord(body) ? body : {};
      return {
        user: asUser(record.user),
        ...(typeof record.verified_via === 'string' ? { verified_via: record.verified_via } : {}),
      };
    }),

  changeEmail: (email: string): Promise<unknown> =>
    serviceCall(async () => (await apiClient.put('user/email', { email })).data),

  changePhone: (phone: string): Promise<unknown> =>
    serviceCall(async () => (await apiClient.put('user/phone', { phone })).data),

  fetchUser: (id: number): Promise<User | null> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get(`user/${String(id)}`)).data;
      return asUser(isRecord(body) && isRecord(body.user) ? body.user : body);
    }),

  requestPasswordReset: (email: string, lang: string): Promise<unknown> =>
    serviceCall(async () => (await apiClient.post('/auth/reset-password', { email, lang })).data),

  validateResetCode: (code: string): Promise<unknown> =>
    serviceCall(
      async () =>
        (await apiClient.post('/auth/reset-password/validate', { token_reset_password: code }))
          .data,
    ),

  changePassword: (code: string, password: string): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/auth/change-password', {
            token_reset_password: code,
            password,
          })
        ).data,
    ),

  requestAccountRecovery: (email: string): Promise<unknown> =>
    serviceCall(async () => (await apiClient.post('account/request-recovery', { email })).data),

  validateRecoveryCode: (email: string, token: string): Promise<unknown> =>
    serviceCall(
      async () => (await apiClient.post('account/recover/validate', { email, token })).data,
    ),

  recoverAccount: (body: RecoverAccountBody): Promise<SignInResult> =>
    serviceCall(async () => asSignInResult((await apiClient.post('account/recover', body)).data)),

  roleInCompany: (enterpriseId: string): Promise<RoleRecord | null> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get('/auth/permission', { params: { enterprise_id: enterpriseId } })
      ).data;
      const role = isRecord(body) && 'role' in body ? body.role : body;
      return typeof role === 'string' || isRecord(role) ? (role as RoleRecord) : null;
    }),

  systemCardCount: (): Promise<number> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get('/metrics/system-card-count')).data;
      const count = isRecord(body) ? Number(body.system_card_count) : NaN;
      return Number.isFinite(count) ? count : 0;
    }),

  acceptInvite: (uuid: string): Promise<unknown> =>
    serviceCall(
      async () =>
        (await apiClient.post(`/users/accept-invite/${encodeURIComponent(uuid)}`, {})).data,
    ),

  acceptInviteByUuid: (uuid: string): Promise<unknown> =>
    serviceCall(
      async () =>
        (
          await apiClient.post(
            `enterprise/accept-invite-by-uuid/${encodeURIComponent(uuid)}`,
            { uuid },
            // Both scope headers empty: the invitation names its own company.
            { headers: { 'X-Enterprise-Id': '', 'X-Environment-Id': '' } },
          )
        ).data,
    ),
};
