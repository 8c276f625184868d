import { QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EnterpriseContext } from '../../core/enterprise/enterprise-context';
import { FakeChannel } from '../../core/realtime/fake-channel';
import { setRealtimeConnection } from '../../core/realtime/realtime-connection';
import { AuthContext, type AuthContextValue } from '../../core/session/auth-context';
import { EnvironmentContext } from '../environments/environment-context';
import { enterpriseValue, environmentRecord } from '../environments/environment-test-kit';
import { freshClient, pivot, sectionState, seedSection } from './card-test-kit';
import { ItemRealtimeHandlers } from './ItemRealtimeHandlers';

const CHANNEL = 'private-enterprise.3.environment.12';

function mount(role: string) {
  const channels = new Map<string, FakeChannel>();
  setRealtimeConnection({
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
      bind: () => undefined,
      unbind: () => undefined,
    },
  });
  const queryClient = freshClient();
  // The fixtures' environment is 4; the events name it, the channel is the open environment's.
  seedSection(queryClient, 9, [[1, 2]]);
  const auth = {
    user: { id: 7, name: 'Ana' },
    isAuthenticated: true,
  } as unknown as AuthContextValue;
  render(
    <QueryClientProvider client={queryClient}>
      <AuthContext value={auth}>
        <EnterpriseContext value={enterpriseValue()}>
          <EnvironmentContext
            value={{
              environment: environmentRecord({ user_permission: { role_environment: role } }),
              isResolvingRoute: false,
              isDirty: false,
              selectEnvironment: vi.fn(),
              refreshEnvironment: vi.fn(() => Promise.resolve()),
              updateFieldVisibility: vi.fn(),
              setDirty: vi.fn(),
            }}
          >
            <ItemRealtimeHandlers />
          </EnvironmentContext>
        </EnterpriseContext>
      </AuthContext>
    </QueryClientProvider>,
  );
  const channel = channels.get(CHANNEL);
  if (!channel) throw new Error('the environment channel was not joined');
  return { queryClient, channel };
}

afterEach(() => {
  cleanup();
  setRealtimeConnection(null);
});

describe('item events on the open environment’s channel', () => {
  it.each([
    { role: 'complete_access', first: [5, 1, 2] },
    { role: 'view', first: [1, 2] },
  ])('a restricted creation reaches a "$role" user as $first', ({ role, first }) => {
    const { queryClient, channel } = mount(role);
    channel.emit('.card.created', {
      environment_id: 4,
      pipeline_id: 9,
      top: true,
      card: pivot(5, 9),
      visibility: { restricted: true, allowed_user_ids: [] },
    });
    expect(sectionState(queryClient, 9).pages[0]).toEqual(first);
  });
});
