import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, describe, expect, it, vi, type Mock } from 'vitest';
import { viewsKey } from '../work-keys';
import { EnvironmentDialogsContext, type EnvironmentDialogs } from './environment-dialogs';
import { COMPANY, environmentRecord } from './environment-test-kit';
import type { Environment } from './environment-types';
import { EnvironmentFrame } from './EnvironmentFrame';

function dialogs(): { [K in keyof EnvironmentDialogs]: Mock<EnvironmentDialogs[K]> } {
  return {
    openCreate: vi.fn(),
    openEdit: vi.fn(),
    openIcon: vi.fn(),
    openSettings: vi.fn(),
    openShare: vi.fn(),
    confirmDelete: vi.fn(),
  };
}

function mount(environment: Environment, enabledViews: number[] = []) {
  const client = new QueryClient();
  client.setQueryData(
    viewsKey(environment.id),
    enabledViews.map((id) => ({ id: 100 + id, all_view_id: id })),
  );
  const opened = dialogs();
  const path = `/c/${COMPANY.uuid}/e/${environment.uuid}`;
  const frame = (view: string) => (
    <EnvironmentFrame environment={environment} companyUuid={COMPANY.uuid} view={view}>
      <p>body of {view}</p>
    </EnvironmentFrame>
  );
  const router = createMemoryRouter(
    ['k', 'list', 'calendar'].map((view) => ({ path: `${path}/${view}`, element: frame(view) })),
    { initialEntries: [`${path}/k`] },
  );
  render(
    <QueryClientProvider client={client}>
      <EnvironmentDialogsContext value={opened}>
        <RouterProvider router={router} />
      </EnvironmentDialogsContext>
    </QueryClientProvider>,
  );
  return { opened, router };
}

const button = (name: RegExp) => screen.queryByRole('button', { name });

afterEach(() => {
  cleanup();
});

describe('the environment frame', () => {
  it.each([
    ['owner', 'private', true, true, true, false],
    ['complete_access', 'private', false, true, false, false],
    ['edit', 'private', false, false, false, false],
    ['comment', 'private', false, false, false, true],
    ['view', 'private', false, false, false, true],
    [null, 'public', false, false, false, false],
    [null, 'private', false, false, false, true],
  ])(
    'for role %j in a %s environment: manage %s, structure %s',
    (role, permission, canManage, structure, menu, readOnly) => {
      mount(
        environmentRecord({
          permission,
          user_permission: { role_environment: role },
          can_manage: canManage,
        }),
      );
      expect(screen.getByRole('heading', { level: 1, name: 'Vendas' })).toBeTruthy();
      expect(button(/^Compartilhar$/)).not.toBeNull();
      expect(button(/^Alterar o ícone de Vendas$/) !== null).toBe(structure);
      expect(button(/^Configurações$/) !== null).toBe(structure);
      expect(button(/^Mais ações$/) !== null).toBe(menu);
      expect(screen.queryByText('Somente leitura') !== null).toBe(readOnly);
    },
  );

  it('opens the dialogs with the environment', () => {
    const environment = environmentRecord();
    const { opened } = mount(environment);
    fireEvent.click(button(/^Compartilhar$/) as HTMLElement);
    fireEvent.click(button(/^Configurações$/) as HTMLElement);
    fireEvent.click(button(/^Alterar o ícone de Vendas$/) as HTMLElement);
    expect(opened.openShare).toHaveBeenCalledWith(environment);
    expect(opened.openSettings).toHaveBeenCalledWith(environment);
    expect(opened.openIcon).toHaveBeenCalledWith(environment);
  });

  it('offers deletion in its menu', async () => {
    const environment = environmentRecord();
    const { opened } = mount(environment);
    const trigger = button(/^Mais ações$/) as HTMLElement;
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: 'mouse' });
    const item = await screen.findByRole('menuitem', { name: 'Excluir ambiente' });
    fireEvent.click(item);
    expect(opened.confirmDelete).toHaveBeenCalledWith(environment);
  });

  it('lists the kanban and the enabled views as tabs leading to their addresses', async () => {
    const { router } = mount(environmentRecord(), [2]);
    const tabs = screen.getAllByRole('tab').map((tab) => tab.textContent);
    expect(tabs).toEqual(['Kanban', 'Lista']);
    expect(screen.getByRole('tab', { name: 'Kanban' }).getAttribute('aria-selected')).toBe('true');
    const list = screen.getByRole('tab', { name: 'Lista' });
    await act(async () => {
      fireEvent.mouseDown(list, { button: 0 });
      fireEvent.click(list);
      await Promise.resolve();
    });
    expect(router.state.location.pathname).toMatch(/\/e\/[^/]+\/list$/);
    expect(await screen.findByText('body of list')).toBeTruthy();
  });
});
