import { ENVIRONMENT_ROLES, parseRole, roleRank, type EnvironmentRole } from './environment-roles';
import type { EnvironmentMember, MemberUser } from './member-types';

/** One person in the share list: an explicit member, or for a public environment a company member. */
export interface ShareRow {
  readonly user: MemberUser;
  readonly role: EnvironmentRole;
  /** Listed because the environment is public, not because of an explicit role. */
  readonly implicit: boolean;
}

/** Company members of a public environment without an explicit role act with this one. */
export const IMPLICIT_ROLE: EnvironmentRole = 'edit';

/** People are added with the lowest role unless the owner picks another. */
export const DEFAULT_NEW_MEMBER_ROLE: EnvironmentRole = 'view';

/**
 * The explicit members with their roles, then, for a public environment, every other company
 * member with the implicit role, by name.
 */
export function shareRows(
  members: readonly EnvironmentMember[],
  companyUsers: readonly MemberUser[],
  permission: 'public' | 'private',
): ShareRow[] {
  const explicit = members.map((member) => ({
    user: member.user,
    role: parseRole(member.role_environment),
    implicit: false,
  }));
  if (permission !== 'public') return explicit;
  const explicitIds = new Set(members.map((member) => member.user.id));
  const implicit = companyUsers
    .filter((user) => !explicitIds.has(user.id))
    .sort((a, b) => a.name.localeCompare(b.name))
    .map((user) => ({ user, role: IMPLICIT_ROLE, implicit: true }));
  return [...explicit, ...implicit];
}

/** The roles the caller may hand out: all five, "owner" only when the caller ranks owner. */
export function roleMenuOptions(callerRole: unknown): EnvironmentRole[] {
  const isOwner = roleRank(callerRole) >= roleRank('owner');
  return ENVIRONMENT_ROLES.filter((role) => role !== 'owner' || isOwner);
}

/** True when the user is an explicit owner and no other explicit member is one. */
export function isOnlyOwner(members: readonly EnvironmentMember[], userId: number): boolean {
  const owners = members.filter((member) => parseRole(member.role_environment) === 'owner');
  return owners.length === 1 && owners[0]?.user.id === userId;
}

/** People of the company who are not explicit members yet, for the add-people picker. */
export function addableUsers(
  members: readonly EnvironmentMember[],
  companyUsers: readonly MemberUser[],
): MemberUser[] {
  const explicitIds = new Set(members.map((member) => member.user.id));
  return companyUsers.filter((user) => !explicitIds.has(user.id));
}

/** What happens when someone picks a new role in a row of the share list. */
export type RoleChangeStep =
  | 'none' // the same role again
  | 'apply'
  | 'confirm-demotion' // the caller lowers his own owner role
  | 'blocked-only-owner'; // the caller is the only owner: someone else must be one first

export function roleChangeStep(
  members: readonly EnvironmentMember[],
  callerId: number,
  row: ShareRow,
  nextRole: EnvironmentRole,
): RoleChangeStep {
  if (!row.implicit && row.role === nextRole) return 'none';
  const lowersOwnOwnerRole =
    row.user.id === callerId && !row.implicit && row.role === 'owner' && nextRole !== 'owner';
  if (!lowersOwnOwnerRole) return 'apply';
  return isOnlyOwner(members, callerId) ? 'blocked-only-owner' : 'confirm-demotion';
}

/** Leaving is refused while the user is the only owner; otherwise it is confirmed first. */
export function leaveStep(
  members: readonly EnvironmentMember[],
  userId: number,
): 'blocked-only-owner' | 'confirm' {
  return isOnlyOwner(members, userId) ? 'blocked-only-owner' : 'confirm';
}
