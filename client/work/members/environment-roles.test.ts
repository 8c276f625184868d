import { afterEach, describe, expect, it, vi } from 'vitest';
import { canManage, hasRole, isExactly, parseRole, resetRoleWarnings } from './environment-roles';

afterEach(() => {
  resetRoleWarnings();
  vi.restoreAllMocks();
});

describe('environment roles', () => {
  it.each([
    ['owner', 'owner'],
    ['  Complete_Access ', 'complete_access'],
    ['EDIT', 'edit'],
    ['comment', 'comment'],
    ['view', 'view'],
    ['admin', 'view'],
    [undefined, 'view'],
    [null, 'view'],
    [3, 'view'],
  ])('%j ranks as %s', (value, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(parseRole(value)).toBe(expected);
  });

  it('warns once per distinct unknown value, naming it and the five roles', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    parseRole('admin');
    parseRole('admin');
    parseRole('Owner ');
    parseRole('guest');
    expect(warn).toHaveBeenCalledTimes(2);
    expect(warn.mock.calls[0]?.[0]).toContain('"admin"');
    expect(warn.mock.calls[0]?.[0]).toContain('owner, complete_access, edit, comment, view');
  });

  it.each([
    ['owner', 'complete_access', true],
    ['complete_access', 'complete_access', true],
    ['edit', 'complete_access', false],
    ['comment', 'comment', true],
    ['view', 'comment', false],
  ] as const)('%s holds at least %s: %s', (held, needed, expected) => {
    expect(hasRole(held, needed)).toBe(expected);
  });

  it('manages only as owner and compares exactly after normalising', () => {
    expect(canManage(' OWNER')).toBe(true);
    expect(canManage('complete_access')).toBe(false);
    expect(isExactly('Edit ', 'edit')).toBe(true);
    expect(isExactly('owner', 'edit')).toBe(false);
  });
});
