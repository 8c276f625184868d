import { isRecord } from '../environments/environment-types';

export interface MemberUser {
  readonly id: number;
  readonly name: string;
  readonly email: string;
  readonly profile_photo_path: string | null;
  readonly color_icon_enterprise: { readonly color?: string; readonly letter?: string } | null;
}

/** One explicit member of an environment; `role_environment` as stored (see the role ladder). */
export interface EnvironmentMember {
  readonly user: MemberUser;
  readonly role_environment: unknown;
}

export function asMemberUser(value: unknown): MemberUser | null {
  if (!isRecord(value) || value.id === null || !Number.isFinite(Number(value.id))) return null;
  return {
    id: Number(value.id),
    name: typeof value.name === 'string' ? value.name : '',
    email: typeof value.email === 'string' ? value.email : '',
    profile_photo_path:
      typeof value.profile_photo_path === 'string' ? value.profile_photo_path : null,
    color_icon_enterprise: isRecord(value.color_icon_enterprise)
      ? {
          ...(typeof value.color_icon_enterprise.color === 'string'
            ? { color: value.color_icon_enterprise.color }
            : {}),
          ...(typeof value.color_icon_enterprise.letter === 'string'
            ? { letter: value.color_icon_enterprise.letter }
            : {}),
        }
      : null,
  };
}

/** The members of an answer: a bare list or one under `permissions`. */
export function asMemberList(body: unknown): EnvironmentMember[] {
  const list: unknown = isRecord(body) ? body.permissions : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry): EnvironmentMember[] => {
    if (!isRecord(entry)) return [];
    const user = asMemberUser(entry.user);
    return user ? [{ user, role_environment: entry.role_environment }] : [];
  });
}
