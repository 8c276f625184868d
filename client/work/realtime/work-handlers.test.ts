import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ENV_COLUMNS_UPDATED_EVENT,
  ENV_TAGS_UPDATED_EVENT,
  ENVIRONMENT_DELETED_EVENT,
  ENVIRONMENT_PERMISSION_UPDATED_EVENT,
  ENVIRONMENT_UPDATED_EVENT,
  listenWindowEvent,
  type TovuWindowEventName,
} from '../../core/events/window-events';
import { bindHandlers, type BindingKind } from '../../core/realtime/event-dispatch';
import { FakeChannel } from '../../core/realtime/fake-channel';
import type { EventHandlers } from '../../core/realtime/realtime-types';
import {
  companyWorkHandlers,
  environmentWorkHandlers,
  onEnvironmentDeleted,
  userWorkHandlers,
  type WorkHandlerContext,
} from './work-handlers';

const ME = 7;
const OPEN = 12;

function context(overrides: Partial<WorkHandlerContext> = {}) {
  const value = {
    queryClient: new QueryClient(),
    companyId: 3,
    userId: ME,
    environmentId: OPEN,
    refreshEnvironment: vi.fn(),
    leaveEnvironment: vi.fn(),
    ...overrides,
  };
  const keys: QueryKey[] = [
    ['folders', '3', '7'],
    ['environments', '3'],
    ['environments', '4'],
    ['environment-members', OPEN],
    ['environment-members', 13],
    ['pipelines-list', OPEN],
    ['pipelines-list', 13],
    ['environment-tags', OPEN],
    ['inputs', OPEN],
    ['environment-board', OPEN],
    ['environment-board', 13],
    ['pipeline-cards-by-column', OPEN, 1],
    ['card-inputs', 5],
    ['chats', '3'],
  ];
  for (const key of keys) value.queryClient.setQueryData(key, []);
  return value;
}

/** The cached keys marked stale, as text for readable tables. */
function stale(client: QueryClient): string[] {
  return client
    .getQueryCache()
    .getAll()
    .filter((query) => query.state.isInvalidated)
    .map((query) => query.queryKey.join('/'))
    .sort();
}

/** Emits one event on a channel of the given kind bound to the table; returns the window events. */
function emit(kind: BindingKind, handlers: EventHandlers, name: string, payload: unknown) {
  const channel = new FakeChannel();
  const unbind = bindHandlers(kind, channel, Object.keys(handlers), () => handlers);
  const events: [TovuWindowEventName, unknown][] = [];
  const names: TovuWindowEventName[] = [
    ENVIRONMENT_UPDATED_EVENT,
    ENVIRONMENT_DELETED_EVENT,
    ENVIRONMENT_PERMISSION_UPDATED_EVENT,
    ENV_COLUMNS_UPDATED_EVENT,
    ENV_TAGS_UPDATED_EVENT,
  ];
  const stops = names.map((event) =>
    listenWindowEvent(event, (detail) => {
      events.push([event, detail]);
    }),
  );
  channel.emit(name, payload);
  for (const stop of stops) stop();
  unbind();
  return events;
}

const COMPANY_LISTS = ['environments/3', 'folders/3/7'];

/** Event name, payload, keys marked stale, window events sent. */
type EventCase = [string, unknown, string[], [TovuWindowEventName, unknown][]];

afterEach(() => {
  vi.restoreAllMocks();
});

describe('environment events on the company channel', () => {
  it.each<EventCase>([
    ['environment.created', { environment: { id: 13, name: 'Novo' } }, COMPANY_LISTS, []],
    ['.environment.created', { environment: { id: 13 } }, COMPANY_LISTS, []],
    [
      '.environment.updated',
      { environment: { id: 13, name: 'Renomeado' } },
      [...COMPANY_LISTS, 'chats/3', 'environment-members/13'],
      [[ENVIRONMENT_UPDATED_EVENT, { id: 13, name: 'Renomeado' }]],
    ],
    [
      'environment.updated',
      { environment: { id: 13 } },
      [...COMPANY_LISTS, 'chats/3', 'environment-members/13'],
      [[ENVIRONMENT_UPDATED_EVENT, { id: 13 }]],
    ],
    [
      '.environment.deleted',
      { environment_id: '13' },
      [...COMPANY_LISTS, 'chats/3'],
      [[ENVIRONMENT_DELETED_EVENT, { id: 13 }]],
    ],
    ['environment.deleted', {}, [...COMPANY_LISTS, 'chats/3'], []],
  ])('%s refreshes the lists and tells the screens', (name, payload, keys, events) => {
    const ctx = context();
    expect(emit('company', companyWorkHandlers(ctx), name, payload)).toEqual(events);
    expect(stale(ctx.queryClient)).toEqual([...keys].sort());
  });
});

describe('a permission change on the user’s channel', () => {
  it.each(['environment.permission.updated', '.environment.permission.updated'])(
    '%s refetches the lists and tells the screens',
    (name) => {
      const ctx = context();
      const events = emit('user', userWorkHandlers(ctx), name, { environment_id: 13 });
      expect(events).toEqual([[ENVIRONMENT_PERMISSION_UPDATED_EVENT, { id: 13 }]]);
      expect(stale(ctx.queryClient)).toEqual(COMPANY_LISTS);
    },
  );
});

describe('events on the open environment’s channel', () => {
  it.each<EventCase>([
    [
      '.pipeline.updated',
      {},
      ['pipelines-list/12'],
      [[ENV_COLUMNS_UPDATED_EVENT, { environmentId: OPEN }]],
    ],
    [
      'pipeline.updated',
      { environment_id: 13 },
      ['pipelines-list/13'],
      [[ENV_COLUMNS_UPDATED_EVENT, { environmentId: 13 }]],
    ],
    [
      '.environment.tags.updated',
      null,
      ['environment-tags/12'],
      [[ENV_TAGS_UPDATED_EVENT, { environmentId: OPEN }]],
    ],
    ...['created', 'updated', 'deleted'].map((change): EventCase => [
      `.input-card.${change}`,
      { environment_id: OPEN },
      ['environment-board/12', 'pipeline-cards-by-column/12/1', 'card-inputs/5', 'inputs/12'],
      [[ENV_COLUMNS_UPDATED_EVENT, { environmentId: OPEN }]],
    ]),
    [
      'environment.updated',
      { environment: { id: OPEN } },
      [...COMPANY_LISTS, 'environment-members/12'],
      [],
    ],
    [
      '.field.visibility.updated',
      { environment_id: OPEN, field: 'priority', view_option: 'NONE' },
      COMPANY_LISTS,
      [[ENV_COLUMNS_UPDATED_EVENT, { environmentId: OPEN }]],
    ],
  ])('%s refreshes what it changed', (name, payload, keys, events) => {
    const ctx = context();
    expect(emit('environment', environmentWorkHandlers(ctx), name, payload)).toEqual(events);
    expect(stale(ctx.queryClient)).toEqual([...keys].sort());
    expect(ctx.leaveEnvironment).not.toHaveBeenCalled();
  });

  it('reads the open environment again after a field visibility change', () => {
    const ctx = context();
    emit('environment', environmentWorkHandlers(ctx), 'field.visibility.updated', {});
    expect(ctx.refreshEnvironment).toHaveBeenCalledTimes(1);
  });

  it.each<
    [
      string,
      { environment_id?: number; user_id?: unknown; role_environment?: unknown },
      number,
      number,
    ]
  >([
    ['the signed-in user lost the open environment', { user_id: ME, role_environment: null }, 1, 0],
    ['with the user id as digits', { user_id: '7', role_environment: null }, 1, 0],
    ['another user lost it', { user_id: 8, role_environment: null }, 0, 1],
    ['the signed-in user got a new role', { user_id: ME, role_environment: 'view' }, 0, 1],
    ['a payload without a role', { user_id: ME }, 0, 1],
    ['another environment', { environment_id: 13, user_id: ME, role_environment: null }, 0, 0],
  ])('permission updated: %s', (_case, payload, left, refreshed) => {
    const ctx = context();
    emit('environment', environmentWorkHandlers(ctx), '.environment.permission.updated', payload);
    expect(ctx.leaveEnvironment).toHaveBeenCalledTimes(left);
    if (left)
      expect(ctx.leaveEnvironment).toHaveBeenCalledWith('no_permission_to_access_environment');
    expect(ctx.refreshEnvironment).toHaveBeenCalledTimes(refreshed);
    expect(stale(ctx.queryClient)).toContain(
      `environment-members/${String(payload.environment_id ?? OPEN)}`,
    );
  });

  it('keep running after a handler throws, which is logged with the event name', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const ctx = context({
      refreshEnvironment: () => {
        throw new Error('boom');
      },
    });
    const handlers = environmentWorkHandlers(ctx);
    const channel = new FakeChannel();
    bindHandlers('environment', channel, Object.keys(handlers), () => handlers);
    channel.emit('.field.visibility.updated', { environment_id: OPEN });
    channel.emit('.pipeline.updated', { environment_id: OPEN });
    expect(logged).toHaveBeenCalledWith(
      '[EnvironmentWS] handler threw for event=.field.visibility.updated',
      expect.any(Error),
    );
    expect(stale(ctx.queryClient)).toContain('pipelines-list/12');
  });
});

describe('a deletion of an environment told by a window event', () => {
  it.each([
    ['the open environment', { id: OPEN }, 1],
    ['the open environment, id as digits', { id: '12' }, 1],
    ['another environment', { id: 13 }, 0],
    ['no id', {}, 0],
  ])('%s', (_case, detail, left) => {
    const ctx = context();
    onEnvironmentDeleted(ctx, detail);
    expect(ctx.leaveEnvironment).toHaveBeenCalledTimes(left);
    if (left) {
      expect(ctx.leaveEnvironment).toHaveBeenCalledWith(
        'environment_deleted_by_someone_else',
        'environment-deleted-elsewhere',
      );
    }
  });

  it('is ignored with no environment open', () => {
    const ctx = context({ environmentId: null });
    onEnvironmentDeleted(ctx, { id: OPEN });
    expect(ctx.leaveEnvironment).not.toHaveBeenCalled();
  });
});
