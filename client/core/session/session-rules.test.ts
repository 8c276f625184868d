import { describe, expect, it } from 'vitest';
import { digitsOnlyCode, upperCaseCode } from '../ui/CodeField';
import { countAt, countDuration, formatCount } from './count-animation';
import { presenceChangeFor, statusAnnouncement } from './presence-status';
import { daysLeftFrom, formatDeletionDate } from './recovery-notice';
import { roleFlags, roleKind } from './role';
import { safeRedirectPath } from './safe-redirect';
import { asSignInResult } from './auth-types';

describe('role names', () => {
  it.each([
    ['member', 'member'],
    ['Membro', 'member'],
    ['member_alt', 'member'],
    [{ role_name: 'MEMBER' }, 'member'],
    ['admin', 'admin'],
    ['owner', 'admin'],
    ['Proprietário', 'admin'],
    ['proprietario', 'admin'],
    [{ role_name: 'Gerente' }, 'manager'],
    ['manager', 'manager'],
    ['guest', 'other'],
    [{}, 'other'],
    [null, 'other'],
  ] as const)('%j is %s', (role, kind) => {
    expect(roleKind(role)).toBe(kind);
  });

  it('treats an administrator as owner, and only them', () => {
    expect(roleFlags('admin')).toEqual({
      isMember: false,
      isManager: false,
      isAdmin: true,
      isOwner: true,
    });
    expect(roleFlags('gerente').isOwner).toBe(false);
  });
});

describe('presence snapshot', () => {
  const user = { id: 7, status: 'online', away_type: null };
  it.each([
    { name: 'same status: nothing', members: [{ id: 7, status: 'online' }], change: null },
    {
      name: 'ids compared as numbers',
      members: [{ id: '7', status: 'absent', away_type: 'manual' }],
      change: { status: 'absent', away_type: 'manual' },
    },
    {
      name: 'an absence without away type',
      members: [{ user_id: 7, status: 'absent' }],
      change: { status: 'absent', away_type: null },
    },
    { name: 'another user', members: [{ id: 8, status: 'offline' }], change: null },
    {
      name: "offline: listed before the page's first heartbeat, never taken",
      members: [{ id: 7, status: 'offline' }],
      change: null,
    },
    { name: 'a member without status', members: [{ id: 7 }], change: null },
    { name: 'no members', members: 'nope', change: null },
  ])('$name', ({ members, change }) => {
    expect(presenceChangeFor(user, members)).toEqual(change);
  });

  it.each([
    ['absent', 'manual', { status: 'absent', is_auto: false }],
    ['absent', null, { status: 'absent', is_auto: true }],
    ['absent', 'idle', { status: 'absent', is_auto: true }],
    ['offline', null, { status: 'offline' }],
  ] as const)('%s with away type %j announces %j', (status, awayType, expected) => {
    expect(statusAnnouncement(status, awayType)).toEqual(expected);
  });
});

describe('code fields', () => {
  it.each([
    ['ab12cd', 'AB12CD'],
    ['ab-12 cd34', 'AB12CD'],
  ])('recovery code %j is submitted as %j', (typed, expected) => {
    expect(upperCaseCode(typed)).toBe(expected);
  });

  it.each([
    ['ab12cd', '12'],
    ['12a34b56', '123456'],
    ['1234567', '123456'],
  ])('verification code %j keeps %j', (typed, expected) => {
    expect(digitsOnlyCode(typed)).toBe(expected);
  });
});

describe('live counter', () => {
  it.each([
    [0, 1400],
    [10, 800],
  ])('a count from %s animates over %s ms', (from, duration) => {
    expect(countDuration(from)).toBe(duration);
  });

  it.each([
    [0, 1000, 0, 0],
    [0, 1000, 700, 875],
    [0, 1000, 1400, 1000],
    [1000, 2000, 400, 1875],
    [1000, 2000, 5000, 2000],
  ])('from %s to %s after %s ms shows %s', (from, to, elapsed, expected) => {
    expect(countAt(from, to, elapsed)).toBe(expected);
  });

  it('groups thousands the Brazilian way', () => {
    expect(formatCount(1234567)).toBe('1.234.567');
  });
});

describe('account deletion notice', () => {
  it.each([
    ['Sua conta será excluída em 12 dias', 12],
    ['1 day left', 1],
    ['no number', null],
    [undefined, null],
  ])('days left in %j: %j', (message, expected) => {
    expect(daysLeftFrom(message)).toBe(expected);
  });

  it('shows the request date as day/month/year às hour:minute', () => {
    expect(formatDeletionDate(new Date(2026, 2, 5, 9, 7).toISOString())).toBe(
      '05/03/2026 às 09:07',
    );
    expect(formatDeletionDate('garbage')).toBe('');
  });
});

describe('safeRedirectPath', () => {
  it.each([
    ['/c/abc/chat?x=1', '/c/abc/chat?x=1'],
    ['//evil.example', null],
    ['/\\evil.example', null],
    ['https://evil.example', null],
    [null, null],
  ])('%j → %j', (value, expected) => {
    expect(safeRedirectPath(value)).toBe(expected);
  });
});

describe('asSignInResult', () => {
  it('accepts the answer and numbers the user id', () => {
    expect(asSignInResult({ user: { id: '5', name: 'Ana' }, token: 'abc' }).user.id).toBe(5);
  });

  it.each([{ user: { id: 1 } }, { token: 'abc' }, { user: { name: 'x' }, token: 'abc' }, null])(
    'refuses %j',
    (answer) => {
      expect(() => asSignInResult(answer)).toThrow();
    },
  );
});
