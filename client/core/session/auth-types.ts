import type { ServicePreferences } from '../preferences/service-preferences';

/** The user record as the service returns it; stored whole. */
export interface User {
  readonly id: number;
  readonly name?: string;
  readonly email?: string;
  readonly email_verified_at?: string | null;
  readonly phone?: string;
  readonly status?: string;
  readonly away_type?: string | null;
  readonly profile_picture?: string | null;
  readonly profile_photo_path?: string | null;
  readonly picture?: string | null;
  readonly [field: string]: unknown;
}

/** The user's role: a name, or a record naming it. */
export type RoleRecord =
  string | { readonly role_name?: string; readonly [field: string]: unknown };

export interface InvitedEnterprise {
  readonly uuid?: string;
  readonly name?: string;
  readonly [field: string]: unknown;
}

/** What sign-in, token exchange and account recovery answer. */
export interface SignInResult {
  readonly user: User;
  readonly token: string;
  readonly role?: RoleRecord | null;
  readonly permissions?: readonly unknown[] | null;
  readonly preferences?: ServicePreferences | null;
  readonly invite_accepted?: boolean;
  readonly invited_enterprise?: InvitedEnterprise | null;
}

export interface Credentials {
  readonly email: string;
  readonly password: string;
  readonly invite?: string | null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A user record with a numeric id, or null. */
export function asUser(value: unknown): User | null {
  if (!isRecord(value)) return null;
  if (value.id === null || value.id === undefined || value.id === '') return null;
  const id = Number(value.id);
  if (!Number.isFinite(id)) return null;
  return { ...value, id };
}

/** Checks the shape of a sign-in answer. */
export function asSignInResult(value: unknown): SignInResult {
  const user = isRecord(value) ? asUser(value.user) : null;
  if (!isRecord(value) || !user || typeof value.token !== 'string' || value.token === '') {
    throw new Error('Unexpected sign-in answer from the service');
  }
  return { ...(value as Partial<SignInResult>), token: value.token, user };
}

/** The photo URL of a user: the first present of the three fields. */
export function userPicture(user: User): string | null {
  return user.profile_picture ?? user.profile_photo_path ?? user.picture ?? null;
}
