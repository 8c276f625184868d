import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EnterpriseContext } from '../../core/enterprise/enterprise-context';
import { dispatchWindowEvent, ENVIRONMENT_DELETED_EVENT } from '../../core/events/window-events';
import { FakeChannel } from '../../core/realtime/fake-channel';
import { setRealtimeConnection } from '../../core/realtime/realtime-connection';
import type { RealtimeConnection, StateChange } from '../../core/realtime/realtime-types';
import { AuthContext, type AuthContextValue } from '../../core/session/auth-context';
import {
  EnvironmentContext,
  type EnvironmentContextValue,
} from '../environments/environment-context';
import { COMPANY, enterpriseValue, environmentRecord } from '../environments/environment-test-kit';
import type { Environment } from '../environments/environment-types';
import { pipelinesKey } from '../work-keys';
import { WorkRealtimeHandlers } from './WorkRealtimeHandlers';

const ENVIRONMENT_CHANNEL = 'private-enterprise.3.environment.12';

function fakeRealtime() {
  const channels = new Map<string, FakeChannel>();
  const stateListeners = new Set<(change: StateChange) => void>();
  const realtime: RealtimeConnection = {
    subscribe: (name) => {
      const channel = channels.get(name) ?? new FakeChannel();
      channels.set(name, channel);
      return channel;
    },
    unsubscribe: () => undefined,
    connect: () => undefined,
    connection: {
      state: 'connected',
      socket_id: '1.1',
      bind: (_event, callback) => stateListeners.add(callback),
      unbind: (_event, callback) => stateListeners.delete(callback),
    },
  };
  setRealtimeConnection(realtime);
  return {
    channel: (name: string) => channels.get(name),
    changeState: (change: StateChange) => {
      for (const listener of [...stateListeners]) listener(change);
    },
  };
}

function auth(): AuthContextValue {
  return {
    user: { id: 7, name: 'Ana' },
    token: 'tok',
    role: null,
    permissions: [],
    isAuthenticated: true,
    signedOutHere: false,
    loginUser: () => Promise.resolve(true),
    loginUserWithToken: () => Promise.resolve(),
    applyAuthSession: () => undefined,
    logoutContext: () => undefined,
    updateUserContext: () => undefined,
    refreshCurrentUser: () => Promise.resolve(null),
  };
}

function environmentValue(environment: Environment | null) {
  return {
    environment,
    isResolvingRoute: false,
    isDirty: false,
    selectEnvironment: vi.fn(),
    refreshEnvironment: vi.fn(() => Promise.resolve()),
    updateFieldVisibility: vi.fn(),
    setDirty: vi.fn(),
  } satisfies EnvironmentContextValue;
}

function mount(selected: Environment | null) {
  const realtime = fakeRealtime();
  const client = new QueryClient();
  client.setQueryData(pipelinesKey(12), []);
  const value = environmentValue(selected);
  const path = `/c/${COMPANY.uuid}/e/${selected?.uuid ?? 'none'}/k`;
  const router = createMemoryRouter(
    [
      { path: `/c/${COMPANY.uuid}`, element: <p>home</p> },
      { path, element: <WorkRealtimeHandlers /> },
    ],
    { initialEntries: [path] },
  );
  const tree = (environment: EnvironmentContextValue) => (
    <QueryClientProvider client={client}>
      <AuthContext value={auth()}>
        <EnterpriseContext value={enterpriseValue()}>
          <EnvironmentContext value={environment}>
            <RouterProvider router={router} />
          </EnvironmentContext>
        </EnterpriseContext>
      </AuthContext>
    </QueryClientProvider>
  );
  const view = render(tree(value));
  return {
    ...realtime,
    client,
    router,
    value,
    select: (environment: Environment | null) => {
      view.rerender(tree(environmentValue(environment)));
    },
  };
}

const boardStale = (client: QueryClient) =>
  client.getQueryState(pipelinesKey(12))?.isInvalidated === true;

afterEach(() => {
  cleanup();
  setRealtimeConnection(null);
});

describe('the work area’s realtime owner', () => {
  it('joins the environment channel only while an environment is selected', () => {
    const { channel, select } = mount(null);
    expect(channel('private-enterprise.3')).toBeDefined();
    expect(channel('private-user.7')).toBeDefined();
    expect(channel(ENVIRONMENT_CHANNEL)).toBeUndefined();
    select(environmentRecord());
    expect(channel(ENVIRONMENT_CHANNEL)?.boundCount()).toBe(1);
    select(null);
    expect(channel(ENVIRONMENT_CHANNEL)?.boundCount()).toBe(0);
  });

  it('sends the user home with the notice when they lose the open environment', async () => {
    const warned = vi.spyOn(toast, 'warning');
    const { channel, router, value } = mount(environmentRecord());
    await act(async () => {
      channel(ENVIRONMENT_CHANNEL)?.emit('.environment.permission.updated', {
        environment_id: 12,
        user_id: 7,
        role_environment: null,
      });
      await Promise.resolve();
    });
    expect(warned).toHaveBeenCalledWith('Sem permissão para acessar o ambiente', undefined);
    expect(value.selectEnvironment).toHaveBeenCalledWith(null);
    expect(router.state.location.pathname).toBe(`/c/${COMPANY.uuid}`);
  });

  it('tells once, under one notice id, that the open environment was deleted elsewhere', async () => {
    const warned = vi.spyOn(toast, 'warning');
    const { router } = mount(environmentRecord());
    await act(async () => {
      dispatchWindowEvent(ENVIRONMENT_DELETED_EVENT, { id: 12 });
      await Promise.resolve();
    });
    expect(warned).toHaveBeenCalledWith('Este ambiente foi excluído.', {
      id: 'environment-deleted-elsewhere',
    });
    expect(router.state.location.pathname).toBe(`/c/${COMPANY.uuid}`);
  });

  it('reads the open board again when the connection comes back', () => {
    const { changeState, client, value } = mount(environmentRecord());
    act(() => {
      changeState({ previous: 'connecting', current: 'connected' });
    });
    expect(boardStale(client)).toBe(false);
    act(() => {
      changeState({ previous: 'unavailable', current: 'connected' });
    });
    expect(boardStale(client)).toBe(true);
    expect(value.refreshEnvironment).toHaveBeenCalledTimes(1);
  });
});
