import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode, useEffect } from 'react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EnterpriseContext } from '../../core/enterprise/enterprise-context';
import type { Company } from '../../core/enterprise/enterprise-types';
import {
  CLEAR_ENVIRONMENT_EVENT,
  dispatchWindowEvent,
  ENVIRONMENT_UPDATED_EVENT,
  listenWindowEvent,
} from '../../core/events/window-events';
import { foldersKey } from '../work-keys';
import { useEnvironment, type EnvironmentContextValue } from './environment-context';
import {
  COMPANY,
  deferred,
  failure,
  ENV_UUID,
  enterpriseValue,
  environmentRecord,
  OTHER_UUID,
} from './environment-test-kit';
import type { Environment } from './environment-types';
import { viewOptionOf } from './field-visibility';
import { EnvironmentProvider, type EnvironmentProviderService } from './EnvironmentProvider';

const HOME = `/c/${COMPANY.uuid}`;
const envPath = (uuid: string) => `${HOME}/e/${uuid}/k`;

const seen: { context: EnvironmentContextValue | null } = { context: null };

function Probe() {
  const context = useEnvironment();
  useEffect(() => {
    seen.context = context;
  });
  const { pathname } = useLocation();
  return (
    <p data-testid="probe" data-path={pathname} data-resolving={String(context.isResolvingRoute)}>
      {context.environment?.name ?? 'none'}
    </p>
  );
}

function service({
  byUuid = () => Promise.resolve(environmentRecord()),
  setFieldVisibility = () => Promise.resolve({}),
}: Partial<EnvironmentProviderService> = {}) {
  return { byUuid: vi.fn(byUuid), setFieldVisibility: vi.fn(setFieldVisibility) };
}

function mount(
  path: string,
  fake = service(),
  {
    client = new QueryClient(),
    company = COMPANY,
  }: { client?: QueryClient; company?: Company } = {},
) {
  const frame = (
    <EnvironmentProvider service={fake}>
      <Probe />
    </EnvironmentProvider>
  );
  const router = createMemoryRouter(
    [
      { path: '/c/:enterprise_id', element: frame },
      { path: '/c/:enterprise_id/e/:environment_id/:view', element: frame },
    ],
    { initialEntries: [path] },
  );
  const tree = (value: Company) => (
    <StrictMode>
      <QueryClientProvider client={client}>
        <EnterpriseContext value={enterpriseValue(value)}>
          <RouterProvider router={router} />
        </EnterpriseContext>
      </QueryClientProvider>
    </StrictMode>
  );
  const view = render(tree(company));
  return {
    router,
    fake,
    client,
    rerenderWith: (value: Company) => {
      view.rerender(tree(value));
    },
  };
}

const shown = () => screen.getByTestId('probe');
const current = () => {
  if (!seen.context) throw new Error('no context');
  return seen.context;
};

afterEach(() => {
  cleanup();
  seen.context = null;
  sessionStorage.clear();
  localStorage.clear();
});

describe('opening an environment from its address', () => {
  it('fills the screen from the cached sidebar at once, then takes the service’s answer', async () => {
    const client = new QueryClient();
    client.setQueryData(foldersKey(COMPANY.id, 7), {
      folders: [{ folder: { id: 1, environments: [environmentRecord({ name: 'Cached' })] } }],
      environments: [],
    });
    const answer = deferred<Environment | null>();
    const fake = service({ byUuid: vi.fn(() => answer.promise) });
    mount(envPath(ENV_UUID), fake, { client });
    await waitFor(() => {
      expect(shown().textContent).toBe('Cached');
    });
    expect(shown().dataset.resolving).toBe('true');
    answer.resolve(environmentRecord({ name: 'Fresh' }));
    await waitFor(() => {
      expect(shown().textContent).toBe('Fresh');
    });
    expect(shown().dataset.resolving).toBe('false');
    expect(JSON.parse(sessionStorage.getItem('selectedEnvironment') ?? '{}')).toMatchObject({
      uuid: ENV_UUID,
      name: 'Fresh',
    });
  });

  it('applies only the answer for the uuid still in the address', async () => {
    const answers = new Map([
      [ENV_UUID, deferred<Environment | null>()],
      [OTHER_UUID, deferred<Environment | null>()],
    ]);
    const fake = service({
      byUuid: vi.fn((uuid: string) => answers.get(uuid)?.promise ?? Promise.resolve(null)),
    });
    const { router } = mount(envPath(ENV_UUID), fake);
    await waitFor(() => {
      expect(fake.byUuid).toHaveBeenCalledWith(ENV_UUID);
    });
    await act(() => router.navigate(envPath(OTHER_UUID)));
    await waitFor(() => {
      expect(fake.byUuid).toHaveBeenCalledWith(OTHER_UUID);
    });
    answers.get(OTHER_UUID)?.resolve(environmentRecord({ id: 13, uuid: OTHER_UUID, name: 'B' }));
    await waitFor(() => {
      expect(shown().textContent).toBe('B');
    });
    // The first address's answer arrives last and is dropped, failure or not.
    answers.get(ENV_UUID)?.resolve(environmentRecord({ name: 'A' }));
    answers.get(ENV_UUID)?.reject({ status: 404 });
    await act(() => Promise.resolve());
    expect(shown().textContent).toBe('B');
    expect(router.state.location.pathname).toBe(envPath(OTHER_UUID));
  });

  const INVALID = 'O link do ambiente é inválido ou não está mais disponível.';
  const OPEN = 'Não foi possível validar este ambiente agora.';
  it.each<[string, () => Promise<Environment | null>, string]>([
    ['no record', () => Promise.resolve(null), INVALID],
    ['a record of another uuid', () => Promise.resolve(environmentRecord({ uuid: 'x' })), INVALID],
    ['400', () => failure(400), INVALID],
    ['404', () => failure(404), INVALID],
    ['422', () => failure(422), INVALID],
    ['403', () => failure(403), INVALID],
    ['500', () => failure(500), OPEN],
    ['a failure without a status', () => Promise.reject(new Error('offline')), OPEN],
  ])('with %s, tells why once and goes to the company home', async (_case, answer, notice) => {
    const shownNotice = vi.spyOn(toast, 'error');
    const { router } = mount(envPath(ENV_UUID), service({ byUuid: vi.fn(answer) }));
    await waitFor(() => {
      expect(router.state.location.pathname).toBe(HOME);
    });
    // Rendered twice (strict mode), resolved twice: one notice.
    expect(shownNotice).toHaveBeenCalledTimes(1);
    expect(shownNotice.mock.calls[0]?.[0]).toContain(notice);
    expect(shown().textContent).toBe('none');
  });

  it('waits until the address’s company is the selected one', async () => {
    const other: Company = { id: 4, uuid: 'dddddddd-dddd-4ddd-8ddd-dddddddddddd', name: 'B' };
    const fake = service({
      byUuid: vi.fn(() => Promise.resolve(environmentRecord({ enterprise_id: other.id }))),
    });
    const { rerenderWith } = mount(`/c/${other.uuid}/e/${ENV_UUID}/k`, fake);
    await act(() => Promise.resolve());
    expect(fake.byUuid).not.toHaveBeenCalled();
    rerenderWith(other);
    await waitFor(() => {
      expect(shown().textContent).toBe('Vendas');
    });
    expect(fake.byUuid).toHaveBeenCalledWith(ENV_UUID);
  });

  it('tells again when the address comes back after it changed', async () => {
    const shownNotice = vi.spyOn(toast, 'error');
    const fake = service({ byUuid: vi.fn(() => failure(404)) });
    const { router } = mount(envPath(ENV_UUID), fake);
    await waitFor(() => {
      expect(router.state.location.pathname).toBe(HOME);
    });
    // The home address is on screen before the link is followed again.
    await waitFor(() => {
      expect(shown().dataset.path).toBe(HOME);
    });
    await act(() => router.navigate(envPath(ENV_UUID)));
    await waitFor(() => {
      expect(shownNotice).toHaveBeenCalledTimes(2);
    });
    expect(router.state.location.pathname).toBe(HOME);
  });
});

describe('the selected environment', () => {
  it('is restored from storage when it matches the address, and read again once', async () => {
    sessionStorage.setItem('selectedEnvironment', JSON.stringify(environmentRecord()));
    const fake = service({
      byUuid: vi.fn(() => Promise.resolve(environmentRecord({ name: 'New' }))),
    });
    mount(envPath(ENV_UUID), fake);
    expect(shown().textContent).toBe('Vendas');
    await waitFor(() => {
      expect(shown().textContent).toBe('New');
    });
  });

  it.each([
    ['of another environment than the address', { uuid: OTHER_UUID }],
    ['of another company', { enterprise_id: 99 }],
  ])('is ignored in storage when it is %s', async (_case, overrides) => {
    sessionStorage.setItem('selectedEnvironment', JSON.stringify(environmentRecord(overrides)));
    const answer = deferred<Environment | null>();
    mount(envPath(ENV_UUID), service({ byUuid: vi.fn(() => answer.promise) }));
    expect(shown().textContent).toBe('none');
    expect(shown().dataset.resolving).toBe('true');
    answer.resolve(environmentRecord());
    await waitFor(() => {
      expect(shown().textContent).toBe('Vendas');
    });
  });

  it('is dropped with its storage when the company changes', async () => {
    const cleared = vi.fn();
    const stop = listenWindowEvent(CLEAR_ENVIRONMENT_EVENT, cleared);
    const { rerenderWith } = mount(HOME);
    act(() => {
      current().selectEnvironment(environmentRecord());
    });
    expect(sessionStorage.getItem('selectedEnvironment')).not.toBeNull();
    rerenderWith({ id: 4, uuid: 'dddddddd-dddd-4ddd-8ddd-dddddddddddd', name: 'Other' });
    await waitFor(() => {
      expect(shown().textContent).toBe('none');
    });
    expect(cleared).toHaveBeenCalled();
    expect(sessionStorage.getItem('selectedEnvironment')).toBeNull();
    stop();
  });

  it('keeps its dirty flag in local storage until the environment is cleared', () => {
    mount(HOME);
    act(() => {
      current().setDirty(true);
    });
    expect(localStorage.getItem('isEnviromentDirty')).toBe('true');
    expect(current().isDirty).toBe(true);
    act(() => {
      dispatchWindowEvent(CLEAR_ENVIRONMENT_EVENT);
    });
    expect(localStorage.getItem('isEnviromentDirty')).toBeNull();
    expect(current().isDirty).toBe(false);
  });
});

describe('refreshing the selected environment', () => {
  async function selected(fake: ReturnType<typeof service>) {
    mount(envPath(ENV_UUID), fake);
    await waitFor(() => {
      expect(shown().textContent).toBe('first');
    });
  }

  it('applies only the answer of the latest refresh', async () => {
    const older = deferred<Environment | null>();
    const newer = deferred<Environment | null>();
    const fake = service();
    fake.byUuid.mockResolvedValueOnce(environmentRecord({ name: 'first' }));
    await selected(fake);
    fake.byUuid.mockImplementationOnce(() => older.promise);
    fake.byUuid.mockImplementationOnce(() => newer.promise);
    let refreshes: Promise<void>[] = [];
    act(() => {
      refreshes = [current().refreshEnvironment(), current().refreshEnvironment()];
    });
    newer.resolve(environmentRecord({ name: 'newer' }));
    older.resolve(environmentRecord({ name: 'older' }));
    await act(() => Promise.all(refreshes));
    expect(shown().textContent).toBe('newer');
  });

  it('logs a failure and keeps the record', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fake = service();
    fake.byUuid.mockResolvedValueOnce(environmentRecord({ name: 'first' }));
    await selected(fake);
    fake.byUuid.mockImplementationOnce(() => failure(500));
    await act(() => current().refreshEnvironment());
    expect(logged).toHaveBeenCalledWith('Failed to refresh environment:', {
      status: 500,
      message: 'failed',
    });
    expect(shown().textContent).toBe('first');
  });

  it('follows an update of the open environment told by a window event', async () => {
    const fake = service();
    fake.byUuid.mockResolvedValueOnce(environmentRecord({ name: 'first' }));
    await selected(fake);
    fake.byUuid.mockResolvedValue(environmentRecord({ name: 'renamed' }));
    act(() => {
      dispatchWindowEvent(ENVIRONMENT_UPDATED_EVENT, { id: 99 });
    });
    expect(fake.byUuid).toHaveBeenCalledTimes(1);
    act(() => {
      dispatchWindowEvent(ENVIRONMENT_UPDATED_EVENT, { id: 12 });
    });
    await waitFor(() => {
      expect(shown().textContent).toBe('renamed');
    });
  });
});

describe('changing a field’s visibility', () => {
  async function opened(fake = service()) {
    mount(envPath(ENV_UUID), fake);
    await waitFor(() => {
      expect(shown().textContent).toBe('Vendas');
    });
    return fake;
  }
  const priority = () => viewOptionOf(current().environment as Environment, 'priority');

  it('shows at once, sends the last value of a burst by its native key', async () => {
    const fake = await opened();
    act(() => {
      current().updateFieldVisibility('tags', 'CARD');
      current().updateFieldVisibility('tags', 'NONE');
    });
    expect(viewOptionOf(current().environment as Environment, 'labels')).toBe('NONE');
    await waitFor(() => {
      expect(fake.setFieldVisibility).toHaveBeenCalledTimes(1);
    });
    expect(fake.setFieldVisibility).toHaveBeenCalledWith(12, 'labels', 'NONE');
  });

  it('gives the field its earlier value back with the notice when refused', async () => {
    const shownNotice = vi.spyOn(toast, 'error');
    const fake = await opened(service({ setFieldVisibility: vi.fn(() => failure(403)) }));
    act(() => {
      current().updateFieldVisibility('priority', 'NONE');
    });
    expect(priority()).toBe('NONE');
    await waitFor(() => {
      expect(priority()).toBe('CARD');
    });
    expect(fake.setFieldVisibility).toHaveBeenCalledWith(12, 'priority', 'NONE');
    expect(shownNotice).toHaveBeenCalledWith(
      'você não tem permissão para alterar a visibilidade do campo',
    );
  });

  it('keeps the local fields when the environment is refreshed meanwhile', async () => {
    const sent = deferred<unknown>();
    const fake = await opened(service({ setFieldVisibility: vi.fn(() => sent.promise) }));
    fake.byUuid.mockResolvedValue(environmentRecord({ name: 'Vendas 2' }));
    act(() => {
      current().updateFieldVisibility('priority', 'NONE');
    });
    await act(() => current().refreshEnvironment());
    expect(shown().textContent).toBe('Vendas 2');
    expect(priority()).toBe('NONE');
    sent.resolve({});
    await waitFor(() => {
      expect(fake.setFieldVisibility).toHaveBeenCalled();
    });
    await act(() => current().refreshEnvironment());
    expect(priority()).toBe('CARD');
  });
});
