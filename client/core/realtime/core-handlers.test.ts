import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ENVIRONMENT_MODEL_APPLIED_EVENT, listenWindowEvent } from '../events/window-events';
import { LANG_QUERY_KEY, THEME_QUERY_KEY } from '../preferences/preference-keys';
import { getTheme, setTheme } from '../preferences/theme-store';
import {
  companyCoreHandlers,
  companyUserCoreHandlers,
  userCoreHandlers,
  type CoreHandlerContext,
} from './core-handlers';

const SUGGESTED = { id: 9, uuid: '99999999-9999-4999-8999-999999999999', name: 'Outra' };

function context(overrides: Partial<CoreHandlerContext> = {}) {
  const leaveLostCompany = vi.fn();
  const value: CoreHandlerContext = {
    queryClient: new QueryClient(),
    userId: 7,
    companyId: 3,
    redirectPending: false,
    leaveLostCompany,
    ...overrides,
  };
  return { ...value, leaveLostCompany: overrides.leaveLostCompany ?? leaveLostCompany };
}

afterEach(() => {
  setTheme('light');
  sessionStorage.clear();
});

describe('member role updates on the company channel', () => {
  it('change the member in every cached member list of the company, whatever its wrapping', () => {
    const ctx = context();
    const members = [
      { user: { id: 5 }, role: 'member' },
      { user: { id: 6 }, role: 'member' },
    ];
    ctx.queryClient.setQueryData(['enterprise-members', '3'], members);
    ctx.queryClient.setQueryData(['enterprise-members', '3', 'page', 2], { data: members });
    ctx.queryClient.setQueryData(['enterprise-members', '4'], members);

    companyCoreHandlers(ctx)['.enterprise.member.role.updated']?.({ user_id: 5, role: 'manager' });

    expect(ctx.queryClient.getQueryData(['enterprise-members', '3'])).toEqual([
      { user: { id: 5 }, role: 'manager' },
      { user: { id: 6 }, role: 'member' },
    ]);
    expect(ctx.queryClient.getQueryData(['enterprise-members', '3', 'page', 2])).toEqual({
      data: [
        { user: { id: 5 }, role: 'manager' },
        { user: { id: 6 }, role: 'member' },
      ],
    });
    // Another company's list is not touched.
    expect(ctx.queryClient.getQueryData(['enterprise-members', '4'])).toBe(members);
    expect(ctx.queryClient.getQueryData(['role', '3'])).toBeUndefined();
  });

  it('store the signed-in user’s own new role for the company, stale', () => {
    const ctx = context();
    companyCoreHandlers(ctx)['enterprise.member.role.updated']?.({ user_id: '7', role: 'owner' });
    expect(ctx.queryClient.getQueryData(['role', '3'])).toBe('owner');
    expect(ctx.queryClient.getQueryState(['role', '3'])?.isInvalidated).toBe(true);
    expect(JSON.parse(sessionStorage.getItem('role') ?? 'null')).toBe('owner');
  });

  it('do nothing without the fields they need', () => {
    const ctx = context();
    companyCoreHandlers(ctx)['enterprise.member.role.updated']?.({ role: 'owner' });
    companyCoreHandlers(ctx)['enterprise.member.role.updated']?.(null);
    expect(ctx.queryClient.getQueryCache().getAll()).toEqual([]);
  });
});

describe('company role updates on the company-user channel', () => {
  it.each([
    ['removed with a suggestion', { removed: true, suggested_enterprise: SUGGESTED }, SUGGESTED],
    ['deleted with a suggestion', { is_deleted: true, suggested_enterprise: SUGGESTED }, SUGGESTED],
    ['removed without a suggestion', { removed: true, suggested_enterprise: null }, null],
  ])('%s leave the company', (_case, payload, suggested) => {
    const ctx = context();
    companyUserCoreHandlers(ctx)['enterprise.role.updated']?.(payload);
    expect(ctx.leaveLostCompany).toHaveBeenCalledWith(suggested);
  });

  it('are ignored while a redirect is pending', () => {
    const ctx = context({ redirectPending: true });
    companyUserCoreHandlers(ctx)['enterprise.role.updated']?.({ removed: true, role: 'owner' });
    expect(ctx.leaveLostCompany).not.toHaveBeenCalled();
    expect(ctx.queryClient.getQueryData(['role', '3'])).toBeUndefined();
  });

  it('otherwise store the new role', () => {
    const ctx = context();
    companyUserCoreHandlers(ctx)['enterprise.role.updated']?.({ removed: false, role: 'manager' });
    expect(ctx.leaveLostCompany).not.toHaveBeenCalled();
    expect(ctx.queryClient.getQueryData(['role', '3'])).toBe('manager');
  });
});

describe('a template applied to an environment', () => {
  it('marks folders, environments and the environment’s members stale and tells the screens', () => {
    const ctx = context();
    for (const key of [
      ['folders', '3'],
      ['environments', '3'],
      ['environments.members', '12'],
    ]) {
      ctx.queryClient.setQueryData(key, []);
    }
    const seen = vi.fn();
    const stop = listenWindowEvent(ENVIRONMENT_MODEL_APPLIED_EVENT, seen);
    companyUserCoreHandlers(ctx)['environment.model.applied']?.({ data: { environment_id: 12 } });
    stop();
    for (const key of [
      ['folders', '3'],
      ['environments', '3'],
      ['environments.members', '12'],
    ]) {
      expect(ctx.queryClient.getQueryState(key)?.isInvalidated).toBe(true);
    }
    expect(seen).toHaveBeenCalledWith({ environment_id: 12 });
  });
});

describe('preference changes on the user channel', () => {
  it('apply a theme chosen elsewhere and write it to the cache', () => {
    const ctx = context();
    userCoreHandlers(ctx)['user.preference.updated']?.({ data: { type: 'theme', value: 'dark' } });
    expect(getTheme()).toBe('dark');
    expect(ctx.queryClient.getQueryData(THEME_QUERY_KEY)).toBe('dark');
  });

  it('write a language chosen elsewhere to the cache', () => {
    const ctx = context();
    userCoreHandlers(ctx)['user.preference.updated']?.({
      data: { type: 'language', value: 'en_US' },
    });
    expect(ctx.queryClient.getQueryData(LANG_QUERY_KEY)).toBe('en');
  });

  it('ignore an event without data', () => {
    const ctx = context();
    userCoreHandlers(ctx)['user.preference.updated']?.({ type: 'theme', value: 'dark' });
    expect(getTheme()).toBe('light');
  });
});

describe('note events on the user channel', () => {
  function withNotes() {
    const ctx = context();
    ctx.queryClient.setQueryData(['note', '5'], {
      id: 5,
      title: 'Old',
      description: 'a',
      version: 1,
    });
    ctx.queryClient.setQueryData(
      ['notes', 'flat'],
      [
        { id: 5, title: 'Old' },
        { id: 6, title: 'Other' },
      ],
    );
    ctx.queryClient.setQueryData(['notes', 'paged'], {
      pages: [{ notes: [{ id: 5, title: 'Old' }], root_notes: [{ id: 5, title: 'Old' }] }],
    });
    return ctx;
  }

  it('are ignored when the signed-in user made the change', () => {
    const ctx = withNotes();
    userCoreHandlers(ctx)['note.updated']?.({ actor_id: 7, note_id: 5, content: { title: 'New' } });
    expect(ctx.queryClient.getQueryData(['note', '5'])).toMatchObject({ title: 'Old' });
  });

  it('update the cached note and rename it in every list', () => {
    const ctx = withNotes();
    userCoreHandlers(ctx)['note.updated']?.({
      actor_id: 8,
      note_id: 5,
      content: { title: 'New', description: { blocks: [1] } },
      version: 4,
    });
    expect(ctx.queryClient.getQueryData(['note', '5'])).toEqual({
      id: 5,
      title: 'New',
      description: '{"blocks":[1]}',
      version: 4,
    });
    expect(ctx.queryClient.getQueryData(['notes', 'flat'])).toEqual([
      { id: 5, title: 'New' },
      { id: 6, title: 'Other' },
    ]);
    expect(ctx.queryClient.getQueryData(['notes', 'paged'])).toEqual({
      pages: [{ notes: [{ id: 5, title: 'New' }], root_notes: [{ id: 5, title: 'New' }] }],
    });
  });

  it('without content mark the lists and the note stale', () => {
    const ctx = withNotes();
    userCoreHandlers(ctx)['note.deleted']?.({ actor_id: 8, note_id: 5 });
    expect(ctx.queryClient.getQueryState(['note', '5'])?.isInvalidated).toBe(true);
    expect(ctx.queryClient.getQueryState(['notes', 'flat'])?.isInvalidated).toBe(true);
    expect(ctx.queryClient.getQueryState(['notes', 'paged'])?.isInvalidated).toBe(true);
  });
});
