import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  EnterpriseContext,
  type EnterpriseContextValue,
} from '../../core/enterprise/enterprise-context';
import { FAVORITE_CHANGED_EVENT } from '../../core/events/window-events';
import { AuthContext, type AuthContextValue } from '../../core/session/auth-context';
import { authService } from '../../core/session/auth-service';
import { navigationRecordKey, readNavigationRecord } from '../../core/shell/navigation-record';
import { environmentService } from '../environments/environment-service';
import { folderService } from '../folders/folder-service';
import type { SidebarAnswer } from '../folders/folder-types';
import { foldersKey } from '../work-keys';
import { environment, folder } from './sidebar-fixtures';
import { WorkSidebar } from './WorkSidebar';

const company = { id: 41, uuid: 'acme', name: 'Acme' };
const userId = 7;
const none = () => undefined;

const enterpriseValue: EnterpriseContextValue = {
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

const authValue = {
  user: { id: userId, name: 'Ana' },
  token: 'token',
  role: null,
  permissions: [],
  isAuthenticated: true,
  signedOutHere: false,
} as unknown as AuthContextValue;

// Operações (holding Gênesis), then the root environments Beta and Alfa in the stored order.
const answer: SidebarAnswer = {
  folders: [folder(1, [environment(11, 'Gênesis')], [], 'Operações')],
  environments: [environment(21, 'Alfa'), environment(22, 'Beta')],
  favorite_environments: [],
  sidebar_style: { ambiente_22: 0, ambiente_21: 1 },
};

function mount(role: string) {
  vi.spyOn(authService, 'roleInCompany').mockResolvedValue(role);
  vi.spyOn(folderService, 'sidebar').mockResolvedValue(answer);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(foldersKey(company.id, userId), answer);
  const router = createMemoryRouter([{ path: '*', element: <WorkSidebar /> }], {
    initialEntries: ['/c/acme'],
  });
  render(
    <QueryClientProvider client={client}>
      <AuthContext value={authValue}>
        <EnterpriseContext value={enterpriseValue}>
          <RouterProvider router={router} />
        </EnterpriseContext>
      </AuthContext>
    </QueryClientProvider>,
  );
  return { client, router };
}

const cached = (client: QueryClient) =>
  client.getQueryData<SidebarAnswer>(foldersKey(company.id, userId));

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});

describe('the work sidebar', () => {
  it('shows the tree in the stored order, as a tree, without favourites when there are none', () => {
    mount('owner');
    const tree = screen.getByRole('tree', { name: 'Ambientes' });
    const top = within(tree)
      .getAllByRole('treeitem')
      .map((item) => [item.textContent, item.getAttribute('aria-level')]);
    expect(top).toEqual([
      ['Operações', '1'],
      ['Beta', '1'],
      ['Alfa', '1'],
    ]);
    expect(screen.getByRole('treeitem', { name: 'Operações' }).getAttribute('aria-expanded')).toBe(
      'false',
    );
    expect(screen.queryByText('Favoritos')).toBeNull();
  });

  it.each([
    ['member', false],
    ['manager', true],
    ['owner', true],
  ])('offers the folder menu to a %s: %s', async (role, offered) => {
    mount(role);
    // The environment menus are there for everyone once the role is known.
    await screen.findByRole('button', { name: 'Ações do ambiente Alfa' });
    await waitFor(() => {
      expect(screen.queryByRole('button', { name: 'Ações da pasta Operações' }) !== null).toBe(
        offered,
      );
    });
  });

  it('opens a folder at once, remembers it locally, then stores the map', async () => {
    const stored = vi.spyOn(folderService, 'saveStyle').mockResolvedValue({});
    const { client } = mount('owner');
    fireEvent.click(screen.getByText('Operações'));
    await waitFor(() => {
      expect(
        screen.getByRole('treeitem', { name: 'Operações' }).getAttribute('aria-expanded'),
      ).toBe('true');
    });
    expect(screen.getByRole('treeitem', { name: 'Gênesis' }).getAttribute('aria-level')).toBe('2');
    expect(cached(client)?.sidebar_style.folder_1).toEqual({ is_open: true });
    expect(stored).toHaveBeenCalledWith({
      ambiente_22: 0,
      ambiente_21: 1,
      folder_1: { is_open: true },
    });
    const record = readNavigationRecord(localStorage, navigationRecordKey(userId, company.id));
    expect(record.openFoldersById).toEqual({ '1': true });
  });

  it('asks for the wanted favourite state and tells the other screens', async () => {
    const asked = vi.spyOn(environmentService, 'setFavorite').mockResolvedValue(true);
    const told = vi.fn();
    window.addEventListener(FAVORITE_CHANGED_EVENT, told);
    mount('owner');
    const alfa = answer.environments[0];
    vi.spyOn(folderService, 'sidebar').mockResolvedValue({
      ...answer,
      favorite_environments: alfa ? [alfa] : [],
    });
    fireEvent.click(screen.getByRole('button', { name: 'Favorito: Alfa' }));
    const favourites = await screen.findByTestId('sidebar-favorites');
    expect(within(favourites).getByRole('button', { name: 'Alfa' })).toBeTruthy();
    await waitFor(() => {
      expect(told).toHaveBeenCalledTimes(1);
    });
    window.removeEventListener(FAVORITE_CHANGED_EVENT, told);
    expect(asked).toHaveBeenCalledWith(21, true);
    expect((told.mock.calls[0]?.[0] as CustomEvent).detail).toEqual({
      environmentId: 21,
      favorite: true,
    });
  });

  it('puts the favourites back and says so when the service refuses', async () => {
    let refuse: (reason: unknown) => void = none;
    vi.spyOn(environmentService, 'setFavorite').mockReturnValue(
      new Promise((_resolve, reject) => {
        refuse = reject;
      }),
    );
    const shown = vi.spyOn(toast, 'error');
    const { client } = mount('owner');
    // The reload that follows stays pending: what shows is the restored cache alone.
    vi.spyOn(folderService, 'sidebar').mockReturnValue(new Promise(none));
    fireEvent.click(screen.getByRole('button', { name: 'Favorito: Alfa' }));
    await waitFor(() => {
      expect(cached(client)?.favorite_environments.map((entry) => entry.id)).toEqual([21]);
    });
    refuse({ status: 500, message: 'down' });
    await waitFor(() => {
      expect(shown).toHaveBeenCalledWith('Ocorreu um erro inesperado.');
    });
    expect(cached(client)?.favorite_environments).toEqual([]);
    expect(screen.queryByText('Favoritos')).toBeNull();
  });
});
