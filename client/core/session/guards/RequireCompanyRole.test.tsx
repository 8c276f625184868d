import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  EnterpriseContext,
  type EnterpriseContextValue,
} from '../../enterprise/enterprise-context';
import type { Company } from '../../enterprise/enterprise-types';
import { authService } from '../auth-service';
import { RequireCompanyRole } from './RequireCompanyRole';

const company: Company = { id: 41, uuid: 'cccccccc-cccc-4ccc-8ccc-cccccccccccc', name: 'Guarda' };

function enterpriseValue(): EnterpriseContextValue {
  const none = () => undefined;
  return {
    enterprise: company,
    isEnterpriseLoading: false,
    isManualEnterpriseSwitching: false,
    onlineUsers: [],
    redirectTarget: null,
    handleEnterpriseChange: () => Promise.resolve(),
    applyEnterpriseState: none,
    updateEnterpriseContext: none,
    refreshEnterprise: () => Promise.resolve(),
    setEnterprise: none,
    beginManualEnterpriseSwitch: none,
    setIsEnterpriseLoading: none,
    setIsManualEnterpriseSwitching: none,
    leaveLostCompany: none,
  };
}

function mount(path: string, client = new QueryClient()) {
  const router = createMemoryRouter(
    [
      { path: '/c/:enterprise_id', element: <p>home</p> },
      {
        path: '/c/:enterprise_id',
        element: <RequireCompanyRole />,
        children: [{ path: 'settings/members', element: <p>members</p> }],
      },
    ],
    { initialEntries: [path] },
  );
  render(
    <StrictMode>
      <QueryClientProvider client={client}>
        <EnterpriseContext value={enterpriseValue()}>
          <RouterProvider router={router} />
        </EnterpriseContext>
      </QueryClientProvider>
    </StrictMode>,
  );
  return router;
}

afterEach(() => {
  cleanup();
  sessionStorage.clear();
});

describe('the role guard', () => {
  it('sends a member home with one toast, even when it renders twice', async () => {
    vi.spyOn(authService, 'roleInCompany').mockResolvedValue({ role_name: 'member' });
    const shown = vi.spyOn(toast, 'error');
    const router = mount(`/c/${company.uuid}/settings/members`);
    await screen.findByText('home');
    expect(router.state.location.pathname).toBe(`/c/${company.uuid}`);
    expect(shown).toHaveBeenCalledTimes(1);
    expect(shown).toHaveBeenCalledWith('Você não tem permissão.');
  });

  it('asks the role again although one is cached, and lets a manager in', async () => {
    const client = new QueryClient();
    client.setQueryData(['role', '41'], 'member');
    const asked = vi.spyOn(authService, 'roleInCompany').mockResolvedValue('manager');
    mount(`/c/${company.uuid}/settings/members`, client);
    await screen.findByText('members');
    expect(asked).toHaveBeenCalled();
  });

  it('sends the user home when the role cannot be read', async () => {
    vi.spyOn(authService, 'roleInCompany').mockRejectedValue(new Error('offline'));
    const router = mount(
      `/c/${company.uuid}/settings/members`,
      new QueryClient({
        defaultOptions: { queries: { retry: false } },
      }),
    );
    await waitFor(() => {
      expect(router.state.location.pathname).toBe(`/c/${company.uuid}`);
    });
  });
});
