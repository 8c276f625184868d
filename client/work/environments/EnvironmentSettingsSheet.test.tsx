import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchWindowEvent, ENVIRONMENT_UPDATED_EVENT } from '../../core/events/window-events';
import { FakeApi, failure, renderInCompany, toastSpy } from '../dialog-test-kit';
import { asEnvironment, type Environment } from './environment-types';
import { EnvironmentSettingsSheet } from './EnvironmentSettingsSheet';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));
vi.setConfig({ testTimeout: 30_000 });

const environment = (folderId: number | null = null): Environment =>
  asEnvironment({
    id: 12,
    uuid: 'env-12',
    name: 'Vendas',
    color: '#2563eb',
    photo: '',
    folder_id: folderId,
    permission: 'private',
    user_permission: { role_environment: 'owner' },
  }) as Environment;

let api: FakeApi;
let said: string[];
const onOpenChange = vi.fn();

beforeEach(() => {
  api = new FakeApi()
    .on('GET /folder', {
      folders: [
        { id: 30, name: 'Clientes', children: [{ id: 31, name: 'Sul', parent_id: 30 }] },
        { id: 40, name: 'Interno' },
      ],
    })
    .on('GET /labels-card/12', { tags: [] })
    .on('GET /pipeline/12', {
      pipelines: [
        { id: 2, name: 'Feito', sort: 1, color: '#ef4444' },
        { id: 1, name: 'Fila', sort: 0, color: '#3b82f6', hide: 1 },
      ],
    })
    .on('GET /permission-environment/see-permissions/12', [])
    .on('GET /enterprise/all-users/1', [])
    .on('GET /view-pipeline-user/12/environment', {
      viewPipelines: [
        { id: 50, all_view_id: 1 },
        { id: 51, all_view_id: 2 },
      ],
    })
    .on('PUT /environment/12', { environment: { id: 12, uuid: 'env-12', name: 'Vendas' } })
    .on('POST /view-pipeline-user', {})
    .on('DELETE /view-pipeline-user/', {});
  holder.api = api;
  said = toastSpy(toast);
  onOpenChange.mockReset();
});

afterEach(() => {
  cleanup();
  holder.api = null;
});

function mount(target = environment()) {
  const view = renderInCompany(
    <EnvironmentSettingsSheet
      environment={target}
      open
      onOpenChange={onOpenChange}
      onEnvironmentChanged={() => undefined}
      onLeft={() => undefined}
    />,
  );
  const sheet = screen.getByTestId('environment-settings-sheet');
  return { ...view, sheet };
}

describe('the settings sheet', () => {
  it.each([
    { from: null, picks: ['Interno'], sent: 40 },
    { from: 40, picks: ['Clientes'], sent: 30 },
    { from: 40, picks: ['Interno'], sent: null },
    { from: null, picks: ['Clientes', 'Clientes'], sent: null },
  ])('files it from $from after picking $picks: $sent', async ({ from, picks, sent }) => {
    const { sheet } = mount(environment(from));
    expect(within(sheet).getByRole('heading', { name: 'Configurações do ambiente' })).toBeTruthy();
    const picker = within(sheet).getByTestId('folder-picker');
    await waitFor(() => {
      expect(
        within(picker)
          .getAllByRole('option')
          .map((option) => option.querySelector('.truncate')?.textContent),
      ).toEqual(['Clientes', 'Interno']);
    });
    for (const pick of picks)
      fireEvent.click(within(picker).getByRole('option', { name: new RegExp(pick) }));
    fireEvent.click(within(sheet).getByRole('button', { name: 'Salvar' }));
    await waitFor(() => {
      expect(onOpenChange).toHaveBeenCalledWith(false);
    });
    expect(api.called('PUT', '/environment/12').map((call) => call.body)).toEqual([
      {
        enterprise_id: 1,
        name: 'Vendas',
        photo: '',
        lead: true,
        color: '#2563eb',
        folder_id: sent,
      },
    ]);
    expect(said).toEqual(['success: Nome atualizado com sucesso!']);
  });

  it.each([
    { typed: null, shown: 'Vendas Norte' },
    { typed: 'Minhas vendas', shown: 'Minhas vendas' },
  ])('takes a remote rename unless the name is being edited ($typed)', async ({ typed, shown }) => {
    const { sheet } = mount();
    const name = within(sheet).getByLabelText('Nome do ambiente');
    if (typed !== null) fireEvent.change(name, { target: { value: typed } });
    act(() => {
      dispatchWindowEvent(ENVIRONMENT_UPDATED_EVENT, {
        id: 12,
        uuid: 'env-12',
        name: 'Vendas Norte',
      });
    });
    await waitFor(() => {
      expect((name as HTMLInputElement).value).toBe(shown);
    });
  });

  it('saves the enabled views at once, or says nothing changed', async () => {
    const { sheet } = mount();
    const views = await within(sheet).findByTestId('views-settings');
    const save = within(views).getByRole('button', { name: 'Salvar visualizações' });
    await waitFor(() => {
      expect(
        within(views).getByRole('checkbox', { name: 'Lista' }).getAttribute('aria-checked'),
      ).toBe('true');
    });
    fireEvent.click(save);
    await waitFor(() => {
      expect(said).toEqual(['info: Nenhuma alteração detectada.']);
    });
    fireEvent.click(within(views).getByRole('checkbox', { name: 'Lista' }));
    fireEvent.click(within(views).getByRole('checkbox', { name: 'Gráficos' }));
    fireEvent.click(save);
    await waitFor(() => {
      expect(said.at(-1)).toBe('success: Visualizações atualizadas com sucesso!');
    });
    expect(api.called('POST', '/view-pipeline-user').map((call) => call.body)).toEqual([
      { all_view_id: '4', user_id: 7, environment_id: 12 },
    ]);
    expect(api.called('DELETE', '/view-pipeline-user/51')).toHaveLength(1);
  });

  it.each([
    { answer: 'accepted', reply: () => ({}), notice: 'success: Coluna excluída com sucesso!' },
    {
      answer: 'refused',
      reply: () => {
        throw failure(422);
      },
      notice: 'error: Erro ao deletar coluna',
    },
  ])('deletes a section after asking, then reloads them ($answer)', async ({ reply, notice }) => {
    api.on('DELETE /pipeline/1', reply);
    const { sheet } = mount();
    const sections = await within(sheet).findByTestId('sections-settings');
    await waitFor(() => {
      expect(
        within(sections)
          .getAllByRole('textbox')
          .map((box) => (box as HTMLInputElement).value),
      ).toEqual(['Fila', 'Feito']);
    });
    expect(within(sections).getAllByText('Coluna oculta')).toHaveLength(1);
    fireEvent.click(within(sections).getByRole('button', { name: 'Excluir coluna Fila' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask.textContent).toContain('lixeira');
    fireEvent.click(within(ask).getByRole('button', { name: 'Excluir' }));
    await waitFor(() => {
      expect(said).toEqual([notice]);
    });
    await waitFor(() => {
      expect(api.called('GET', '/pipeline/12')).toHaveLength(2);
    });
  });
});
