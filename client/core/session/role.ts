import type { RoleRecord } from './auth-types';

export type RoleKind = 'member' | 'admin' | 'manager' | 'other';

const ROLE_KINDS: Readonly<Record<string, RoleKind>> = {
  member: 'member',
  membro: 'member',
  member_alt: 'member',
  admin: 'admin',
  owner: 'admin',
  proprietário: 'admin',
  proprietario: 'admin',
  manager: 'manager',
  gerente: 'manager',
};

/** The role's name, lower-cased: the text itself or the record's `role_name`. */
export function roleName(role: RoleRecord | null | undefined): string {
  const name = typeof role === 'string' ? role : role?.role_name;
  return typeof name === 'string' ? name.trim().toLowerCase() : '';
}

export function roleKind(role: RoleRecord | null | undefined): RoleKind {
  return ROLE_KINDS[roleName(role)] ?? 'other';
}

export interface RoleFlags {
  readonly isMember: boolean;
  readonly isManager: boolean;
  /** Administrators are also treated as owners. */
  readonly isAdmin: boolean;
  readonly isOwner: boolean;
}

export function roleFlags(role: RoleRecord | null | undefined): RoleFlags {
  const kind = roleKind(role);
  return {
    isMember: kind === 'member',
    isManager: kind === 'manager',
    isAdmin: kind === 'admin',
    isOwner: kind === 'admin',
  };
}
