import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryRouter, useNavigate } from 'react-router';
import type { ServiceError } from '../api/service-error';
import { AuthContext, type AuthContextValue } from '../session/auth-context';
import { useEnterpriseContext, type EnterpriseContextValue } from './enterprise-context';
import { EnterpriseProvider, type EnterpriseProviderService } from './EnterpriseProvider';
import type { Company } from './enterprise-types';

const A: Company = { id: 1, uuid: 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', name: 'Alfa' };
const B: Company = { id: 2, uuid: 'bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb', name: 'Beta' };

function failure(status: number, body?: unknown): Promise<never> {
  const error: ServiceError = { status, message: 'failed', ...(body ? { body } : {}) };
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(error);
}

function auth(isAuthenticated: boolean): AuthContextValue {
  return {
    user: isAuthenticated ? { id: 7, name: 'Ana' } : null,
    token: isAuthenticated ? 'tok' : null,
    role: null,
    permissions: [],
    isAuthenticated,
    signedOutHere: false,
    loginUser: () => Promise.resolve(true),
    loginUserWithToken: () => Promise.resolve(),
    applyAuthSession: () => undefined,
    logoutContext: () => undefined,
    updateUserContext: () => undefined,
    refreshCurrentUser: () => Promise.resolve(null),
  };
}

const seen: { enterprise: EnterpriseContextValue | null; go: ((path: string) => void) | null } = {
  enterprise: null,
  go: null,
};

function remember(enterprise: EnterpriseContextValue, go: (path: string) => void) {
  seen.enterprise = enterprise;
  seen.go = go;
}

function Probe({
  onRender,
}: {
  onRender: (enterprise: EnterpriseContextValue, go: (path: string) => void) => void;
}) {
  const navigate = useNavigate();
  onRender(useEnterpriseContext(), (path) => {
    void navigate(path);
  });
  return null;
}

function fakeService(overrides: Partial<EnterpriseProviderService> = {}) {
  return {
    details: vi.fn<EnterpriseProviderService['details']>((uuid) =>
      Promise.resolve(uuid === A.uuid ? A : B),
    ),
    reportLast: vi.fn<EnterpriseProviderService['reportLast']>(() => Promise.resolve({})),
    lastCompany: vi.fn<EnterpriseProviderService['lastCompany']>(() => Promise.resolve({})),
    ...overrides,
  };
}

function mount(service: EnterpriseProviderService, at: string, client = new QueryClient()) {
  const tree = (signedIn: boolean) => (
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[at]}>
        <AuthContext value={auth(signedIn)}>
          <EnterpriseProvider service={service} sendKeepAlive={() => true}>
            <Probe onRender={remember} />
          </EnterpriseProvider>
        </AuthContext>
      </MemoryRouter>
    </QueryClientProvider>
  );
  const view = render(tree(true));
  return {
    client,
    signOut: () => {
      view.rerender(tree(false));
    },
  };
}

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-05-01T10:00:00Z'));
  sessionStorage.setItem('selectedEnterprise', JSON.stringify(A));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  sessionStorage.clear();
  localStorage.clear();
});

describe('EnterpriseProvider', () => {
  it('reports the company once for two route changes three seconds apart, then verifies it', async () => {
    const service = fakeService();
    mount(service, `/c/${A.uuid}`);
    await settle();
    vi.setSystemTime(new Date('2026-05-01T10:00:03Z'));
    act(() => {
      seen.go?.(`/c/${A.uuid}/notes`);
    });
    await settle();
    expect(service.reportLast).toHaveBeenCalledTimes(1);
    expect(service.reportLast).toHaveBeenCalledWith(A.uuid, 'route');
    expect(service.lastCompany).toHaveBeenCalledWith(A.uuid);

    vi.setSystemTime(new Date('2026-05-01T10:00:06Z'));
    act(() => {
      seen.go?.(`/c/${A.uuid}/chat`);
    });
    await settle();
    expect(service.reportLast).toHaveBeenCalledTimes(2);
  });

  it('does not report on the onboarding screens', async () => {
    const service = fakeService();
    mount(service, '/onboarding');
    await settle();
    expect(service.reportLast).not.toHaveBeenCalled();
  });

  it('moves to the suggested company when the report is refused, behind the dialog', async () => {
    const service = fakeService({
      reportLast: () => failure(403, { data: { suggested_enterprise: B } }),
    });
    mount(service, `/c/${A.uuid}/chat/3`);
    await settle();
    expect(seen.enterprise?.redirectTarget).toBe(`/c/${B.uuid}/chat/3`);
    expect(seen.enterprise?.enterprise?.uuid).toBe(B.uuid);
    expect(JSON.parse(sessionStorage.getItem('selectedEnterprise') ?? '{}')).toMatchObject({
      uuid: B.uuid,
    });
    expect(screen.getByTestId('access-removed-dialog').textContent).toContain('Acesso removido');
    // Once redirecting, nothing else is verified.
    expect(service.lastCompany).not.toHaveBeenCalled();
  });

  it.each([
    ['a refused report without a suggestion', { reportLast: () => failure(403, { data: {} }) }],
    ['a verification that no longer finds the company', { lastCompany: () => failure(404) }],
  ])('sends the user to onboarding after %s', async (_case, overrides) => {
    mount(fakeService(overrides), `/c/${A.uuid}`);
    await settle();
    expect(seen.enterprise?.redirectTarget).toBe('/onboarding');
    expect(seen.enterprise?.enterprise).toBeNull();
    expect(sessionStorage.getItem('selectedEnterprise')).toBeNull();
  });

  it('ignores other failures of the report and the verification', async () => {
    mount(
      fakeService({ reportLast: () => failure(500), lastCompany: () => failure(500) }),
      `/c/${A.uuid}`,
    );
    await settle();
    expect(seen.enterprise?.redirectTarget).toBeNull();
    expect(seen.enterprise?.enterprise?.uuid).toBe(A.uuid);
  });

  it('leaves a lost company only once, whatever arrives next', async () => {
    mount(fakeService(), `/c/${A.uuid}`);
    await settle();
    act(() => {
      seen.enterprise?.leaveLostCompany(B);
    });
    act(() => {
      seen.enterprise?.leaveLostCompany(null);
    });
    expect(seen.enterprise?.redirectTarget).toBe(`/c/${B.uuid}`);
  });

  it('starts loading when the address names another company than the stored one', async () => {
    mount(fakeService(), `/c/${B.uuid}`);
    expect(seen.enterprise?.enterprise).toBeNull();
    expect(seen.enterprise?.isEnterpriseLoading).toBe(true);
    await settle();
  });

  it('drops the previous company’s cached answers when another company is applied', async () => {
    const client = new QueryClient();
    client.setQueryData(['enterprises', '7'], []);
    client.setQueryData(['lang'], 'pt-BR');
    client.setQueryData(['notifications', 1], []);
    client.setQueryData(['role', '1'], 'owner');
    mount(fakeService(), `/c/${A.uuid}`, client);
    await settle();
    act(() => {
      seen.enterprise?.applyEnterpriseState(B);
    });
    const keys = client
      .getQueryCache()
      .getAll()
      .map((query) => query.queryKey[0]);
    expect(keys.sort()).toEqual(['enterprises', 'lang']);
  });

  it('forgets the company when the user signs out', async () => {
    const { signOut } = mount(fakeService(), `/c/${A.uuid}`);
    await settle();
    signOut();
    await settle();
    expect(seen.enterprise?.enterprise).toBeNull();
    expect(sessionStorage.getItem('selectedEnterprise')).toBeNull();
  });

  it('merges a partial change into the selection and the cached company lists', async () => {
    const client = new QueryClient();
    client.setQueryData(
      ['enterprises', '7'],
      [
        { enterprise_id: 1, enterprise: A },
        { enterprise_id: 2, enterprise: B },
      ],
    );
    mount(fakeService(), `/c/${A.uuid}`, client);
    await settle();
    act(() => {
      seen.enterprise?.updateEnterpriseContext({ name: 'Alfa Nova' });
    });
    expect(seen.enterprise?.enterprise?.name).toBe('Alfa Nova');
    expect(client.getQueryData(['enterprises', '7'])).toEqual([
      { enterprise_id: 1, enterprise: { ...A, name: 'Alfa Nova' } },
      { enterprise_id: 2, enterprise: B },
    ]);
  });

  it('reports a programming error when used outside the provider', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() =>
      render(
        <MemoryRouter>
          <Probe onRender={remember} />
        </MemoryRouter>,
      ),
    ).toThrow('useEnterpriseContext deve ser usado dentro de EnterpriseProvider');
    error.mockRestore();
  });
});
