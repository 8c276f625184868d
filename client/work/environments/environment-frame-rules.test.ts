import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetRoleWarnings } from '../members/environment-roles';
import { environmentRecord } from './environment-test-kit';
import { environmentRole, frameControls, viewTabs } from './environment-frame-rules';

afterEach(() => {
  resetRoleWarnings();
});

describe('the signed-in user’s role and the frame’s controls', () => {
  it.each([
    ['owner', 'public', undefined, 'owner', true, true],
    [' Complete_Access ', 'private', undefined, 'complete_access', true, false],
    ['edit', 'public', undefined, 'edit', false, false],
    ['comment', 'private', undefined, 'comment', false, false],
    ['view', 'public', undefined, 'view', false, false],
    [null, 'public', undefined, 'edit', false, false],
    [null, 'private', undefined, 'view', false, false],
    ['owner', 'public', false, 'owner', true, false],
    ['view', 'public', true, 'view', false, true],
  ])(
    'role %j in a %s environment (can_manage %j)',
    (role, permission, canManage, expectedRole, structure, remove) => {
      const environment = environmentRecord({
        permission,
        user_permission: { role_environment: role },
        can_manage: canManage,
      });
      expect(environmentRole(environment)).toBe(expectedRole);
      expect(frameControls(environment)).toEqual({ changeStructure: structure, delete: remove });
    },
  );

  it('treats an unknown role as view, warning once', () => {
    const warned = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const environment = environmentRecord({
      user_permission: { role_environment: 'superuser' },
      can_manage: undefined,
    });
    expect(frameControls(environment)).toEqual({ changeStructure: false, delete: false });
    frameControls(environment);
    expect(warned).toHaveBeenCalledTimes(1);
  });
});

describe('the view tabs', () => {
  const entry = (id: number) => ({ id: 100 + id, all_view_id: id });
  it.each([
    ['only the kanban by default', [], 'k', ['k']],
    ['the kanban even when the service lists none', [entry(3)], 'k', ['k', 'calendar']],
    [
      'enabled views in their order',
      [entry(4), entry(2), entry(1)],
      'k',
      ['k', 'list', 'graphics'],
    ],
    ['the open view although not enabled', [], 'list', ['k', 'list']],
    ['an unknown view id left out', [entry(9)], 'k', ['k']],
  ])('%s', (_case, enabled, current, routes) => {
    expect(viewTabs(enabled, current).map((tab) => tab.route)).toEqual(routes);
  });
});
