import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetRoleWarnings, type EnvironmentRole } from './environment-roles';
import type { EnvironmentMember, MemberUser } from './member-types';
import {
  addableUsers,
  isOnlyOwner,
  leaveStep,
  roleChangeStep,
  roleMenuOptions,
  shareRows,
  type ShareRow,
} from './share-rules';

const person = (id: number, name: string): MemberUser => ({
  id,
  name,
  email: `${name.toLowerCase()}@example.test`,
  profile_photo_path: null,
  color_icon_enterprise: null,
});
const ana = person(1, 'Ana');
const bruno = person(2, 'Bruno');
const carla = person(3, 'Carla');
const davi = person(4, 'Davi');
const company = [davi, carla, bruno, ana];

const member = (user: MemberUser, role: unknown): EnvironmentMember => ({
  user,
  role_environment: role,
});

afterEach(() => {
  resetRoleWarnings();
});

describe('the share list', () => {
  const members = [member(ana, 'owner'), member(bruno, ' Comment ')];

  it.each([
    {
      permission: 'public' as const,
      rows: [
        [1, 'owner', false],
        [2, 'comment', false],
        [3, 'edit', true],
        [4, 'edit', true],
      ],
    },
    {
      permission: 'private' as const,
      rows: [
        [1, 'owner', false],
        [2, 'comment', false],
      ],
    },
  ])('of a $permission environment', ({ permission, rows }) => {
    const listed = shareRows(members, company, permission).map((row) => [
      row.user.id,
      row.role,
      row.implicit,
    ]);
    expect(listed).toEqual(rows);
  });

  it('ranks an unknown stored role as view, warning once', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const rows = shareRows([member(ana, 'boss'), member(bruno, 'boss')], [], 'private');
    expect(rows.map((row) => row.role)).toEqual(['view', 'view']);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('offers only company members who are not explicit members yet', () => {
    expect(addableUsers(members, company).map((user) => user.id)).toEqual([4, 3]);
  });
});

describe('the role menu', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it.each([
    ['owner', ['owner', 'complete_access', 'edit', 'comment', 'view']],
    [' OWNER ', ['owner', 'complete_access', 'edit', 'comment', 'view']],
    ['complete_access', ['complete_access', 'edit', 'comment', 'view']],
    ['view', ['complete_access', 'edit', 'comment', 'view']],
    [null, ['complete_access', 'edit', 'comment', 'view']],
  ])('for a caller with role %j', (callerRole, offered) => {
    expect(roleMenuOptions(callerRole)).toEqual(offered);
  });
});

describe('the last owner', () => {
  it.each([
    { members: [member(ana, 'owner')], user: 1, only: true },
    { members: [member(ana, 'owner'), member(bruno, 'complete_access')], user: 1, only: true },
    { members: [member(ana, 'owner'), member(bruno, 'Owner')], user: 1, only: false },
    { members: [member(ana, 'owner'), member(bruno, 'edit')], user: 2, only: false },
    { members: [], user: 1, only: false },
  ])('user $user among $members.length members: only owner $only', ({ members, user, only }) => {
    expect(isOnlyOwner(members, user)).toBe(only);
    expect(leaveStep(members, user)).toBe(only ? 'blocked-only-owner' : 'confirm');
  });
});

describe('changing a role', () => {
  const row = (user: MemberUser, role: EnvironmentRole, implicit = false): ShareRow => ({
    user,
    role,
    implicit,
  });
  const twoOwners = [member(ana, 'owner'), member(bruno, 'owner'), member(carla, 'view')];
  const oneOwner = [member(ana, 'owner'), member(bruno, 'edit')];

  it.each([
    {
      what: 'own owner role lowered, another owner exists',
      members: twoOwners,
      target: row(ana, 'owner'),
      next: 'edit',
      step: 'confirm-demotion',
    },
    {
      what: 'own owner role lowered as the only owner',
      members: oneOwner,
      target: row(ana, 'owner'),
      next: 'view',
      step: 'blocked-only-owner',
    },
    {
      what: 'own owner role kept',
      members: oneOwner,
      target: row(ana, 'owner'),
      next: 'owner',
      step: 'none',
    },
    {
      what: 'another owner lowered',
      members: twoOwners,
      target: row(bruno, 'owner'),
      next: 'comment',
      step: 'apply',
    },
    {
      what: 'another member raised to owner',
      members: oneOwner,
      target: row(bruno, 'edit'),
      next: 'owner',
      step: 'apply',
    },
    {
      what: 'an implicit member given the implicit role explicitly',
      members: oneOwner,
      target: row(davi, 'edit', true),
      next: 'edit',
      step: 'apply',
    },
  ] as const)('$what → $step', ({ members, target, next, step }) => {
    expect(roleChangeStep(members, 1, target, next)).toBe(step);
  });
});
