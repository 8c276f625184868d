import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COMPANY, FakeApi, failure, ME, renderInCompany, toastSpy } from '../dialog-test-kit';
import { asSidebarAnswer } from '../folders/folder-types';
import { environmentsKey, foldersKey } from '../work-keys';
import { useEnvironmentDialogs } from './environment-dialogs';
import { EnvironmentDialogsProvider } from './EnvironmentDialogsProvider';
import { asEnvironment, type Environment } from './environment-types';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));

// The dialogs load on first use; a busy machine may take seconds.
vi.setConfig({ testTimeout: 30_000 });
const LONG = { timeout: 10_000 };

const environment = (fields: Record<string, unknown> = {}): Environment =>
  asEnvironment({
    id: 12,
    uuid: 'env-12',
    name: 'Vendas',
    color: '#2563eb',
    photo: '',
    folder_id: null,
    permission: 'public',
    user_permission: { role_environment: 'owner' },
    can_manage: true,
    ...fields,
  }) as Environment;

function Openers({ target }: { target: Environment }) {
  const dialogs = useEnvironmentDialogs();
  return (
    <div>
      <button
        type="button"
        onClick={() => {
          dialogs.openCreate();
        }}
      >
        open create
      </button>
      <button
        type="button"
        onClick={() => {
          dialogs.openEdit(target);
        }}
      >
        open edit
      </button>
      <button
        type="button"
        onClick={() => {
          dialogs.openShare(target);
        }}
      >
        open share
      </button>
      <button
        type="button"
        onClick={() => {
          dialogs.confirmDelete(target);
        }}
      >
        open delete
      </button>
    </div>
  );
}

function mount(target = environment(), path = `/c/${COMPANY.uuid}/e/${target.uuid}/k`) {
  return renderInCompany(
    <EnvironmentDialogsProvider>
      <Openers target={target} />
    </EnvironmentDialogsProvider>,
    path,
  );
}

let api: FakeApi;
let said: string[];

beforeEach(() => {
  api = new FakeApi()
    .on('GET /folder', { folders: [], environments: [], favorite_environments: [] })
    .on('GET /environment/user', { environments: [] });
  holder.api = api;
  said = toastSpy(toast);
  sessionStorage.clear();
});

afterEach(() => {
  cleanup();
  holder.api = null;
});

const location = () => screen.getByTestId('location').textContent;

describe('deleting an environment', () => {
  it.each([
    {
      answer: 'accepted',
      reply: () => ({}),
      notice: 'success: Ambiente excluído com sucesso!',
      at: `/c/${COMPANY.uuid}`,
      stored: null,
    },
    {
      answer: 'refused 500',
      reply: () => {
        throw failure(500);
      },
      notice: 'error: Ocorreu um erro inesperado.',
      at: `/c/${COMPANY.uuid}/e/env-12/k`,
      stored: '{"uuid":"env-12"}',
    },
  ])('$answer', async ({ reply, notice, at, stored }) => {
    sessionStorage.setItem('selectedEnvironment', '{"uuid":"env-12"}');
    api.on('DELETE /environment/12', reply);
    mount();
    fireEvent.click(screen.getByText('open delete'));
    const dialog = await screen.findByTestId('delete-environment-dialog');
    expect(dialog.textContent).toContain('Deseja realmente excluir o ambiente?');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Excluir' }));
    await waitFor(() => {
      expect(screen.queryByTestId('delete-environment-dialog')).toBeNull();
    });
    expect(said).toEqual([notice]);
    await waitFor(() => {
      expect(location()).toBe(at);
    });
    expect(sessionStorage.getItem('selectedEnvironment')).toBe(stored);
  });

  it('of the last environment opens the creation as its replacement', async () => {
    api
      .on('DELETE /environment/12', () => {
        throw failure(403);
      })
      .on('POST /environment', { environment: { id: 13, uuid: 'env-13', name: 'Nova' } })
      .on('POST /pipeline', (call: { body: unknown }) => ({
        pipeline: { id: 1, ...(call.body as object) },
      }))
      .on('POST /view-pipeline-user', {});
    mount();
    fireEvent.click(screen.getByText('open delete'));
    fireEvent.click(
      within(await screen.findByTestId('delete-environment-dialog')).getByRole('button', {
        name: 'Excluir',
      }),
    );
    const create = await screen.findByTestId('create-environment-dialog', undefined, LONG);
    expect(within(create).getByRole('alert').textContent).toContain(
      'Crie um novo ambiente para substituir o atual',
    );
    expect(within(create).queryByRole('tab')).toBeNull();
    expect(within(create).queryByTestId('folder-picker')).toBeNull();
    expect(said).toEqual([]);

    fireEvent.change(await within(create).findByLabelText('Nome do ambiente', undefined, LONG), {
      target: { value: 'Nova' },
    });
    fireEvent.click(within(create).getByRole('button', { name: 'Criar ambiente' }));
    await waitFor(() => {
      expect(location()).toBe(`/c/${COMPANY.uuid}/e/env-13/k`);
    }, LONG);
    expect(api.called('POST', '/environment')[0]?.body).toMatchObject({
      name: 'Nova',
      folder_id: null,
      old_environment_id: 12,
    });
  });
});

describe('creating an environment', () => {
  it('posts the environment, its three sections and the kanban, then opens it', async () => {
    api
      .on('POST /environment', { environment: { id: 13, uuid: 'env-13', name: 'Marketing' } })
      .on('POST /pipeline', (call: { body: unknown }) => ({
        pipeline: { id: 1, ...(call.body as object) },
      }))
      .on('POST /view-pipeline-user', {});
    mount(environment(), `/c/${COMPANY.uuid}`);
    fireEvent.click(screen.getByText('open create'));
    const create = await screen.findByTestId('create-environment-dialog', undefined, LONG);
    expect(
      within(create)
        .getAllByRole('tab')
        .map((tab) => tab.textContent),
    ).toEqual(['Ambiente', 'Pasta']);
    const name = await within(create).findByLabelText('Nome do ambiente', undefined, LONG);

    fireEvent.click(within(create).getByRole('button', { name: 'Criar ambiente' }));
    expect(await within(create).findByText('O nome é obrigatório.')).toBeTruthy();
    expect(api.called('POST', '/environment')).toEqual([]);

    fireEvent.change(name, { target: { value: ' Marketing ' } });
    fireEvent.click(within(create).getByLabelText('Remover coluna 2'));
    fireEvent.click(within(create).getByRole('radio', { name: /^Privado/ }));
    fireEvent.click(within(create).getByRole('button', { name: 'Criar ambiente' }));
    await waitFor(() => {
      expect(location()).toBe(`/c/${COMPANY.uuid}/e/env-13/k`);
    }, LONG);
    expect(api.called('POST', '/environment')[0]?.body).toEqual({
      name: 'Marketing',
      user_id: ME.id,
      enterprise_id: COMPANY.id,
      permission: 'private',
      photo: '',
      folder_id: null,
      lead: true,
      color: '#3b82f6',
    });
    expect(api.called('POST', '/pipeline').map((call) => call.body)).toEqual([
      {
        name: 'Pendente',
        enterprise_id: 1,
        environment_id: 13,
        color: '#3b82f6',
        hide: 0,
        photo: '',
      },
      {
        name: 'Concluído',
        enterprise_id: 1,
        environment_id: 13,
        color: '#ef4444',
        hide: 0,
        photo: '',
      },
    ]);
    expect(api.called('POST', '/view-pipeline-user')[0]?.body).toEqual({
      all_view_id: '1',
      user_id: ME.id,
      environment_id: 13,
    });
    expect(said).toEqual(['success: Novo banco de dados criado com sucesso!']);
    expect(screen.queryByTestId('create-environment-dialog')).toBeNull();
  });
});

describe('editing an environment', () => {
  it.each([
    { answer: 'accepted', fails: false, shown: 'Vendas Sul', notices: [] },
    {
      answer: 'refused',
      fails: true,
      shown: 'Vendas',
      notices: ['error: Algo deu errado. Tente novamente.'],
    },
  ])('shows the new name at once and keeps it when $answer', async ({ fails, shown, notices }) => {
    let answer: (ok: boolean) => void = () => undefined;
    api.on(
      'PUT /environment/12',
      () =>
        new Promise((resolve, reject) => {
          answer = (ok) => {
            if (ok) resolve({ environment: { id: 12, uuid: 'env-12', name: 'Vendas Sul' } });
            else reject(failure(500));
          };
        }),
    );
    const target = environment();
    const { queryClient } = mount(target);
    const sidebarKey = foldersKey(COMPANY.id, ME.id);
    queryClient.setQueryData(sidebarKey, asSidebarAnswer({ environments: [target] }));
    queryClient.setQueryData(environmentsKey(COMPANY.id), [target]);
    const names = () => [
      queryClient.getQueryData<{ environments: Environment[] }>(sidebarKey)?.environments[0]?.name,
      queryClient.getQueryData<Environment[]>(environmentsKey(COMPANY.id))?.[0]?.name,
    ];

    fireEvent.click(screen.getByText('open edit'));
    const edit = await screen.findByTestId('edit-environment-dialog', undefined, LONG);
    fireEvent.change(within(edit).getByLabelText('Nome do ambiente'), {
      target: { value: 'Vendas Sul' },
    });
    fireEvent.click(within(edit).getByRole('button', { name: 'Salvar' }));
    await waitFor(() => {
      expect(names()).toEqual(['Vendas Sul', 'Vendas Sul']);
    });
    expect(api.called('PUT', '/environment/12')[0]?.body).toEqual({
      enterprise_id: 1,
      lead: true,
      name: 'Vendas Sul',
      photo: '',
      color: '#2563eb',
      folder_id: null,
    });
    await act(async () => {
      answer(!fails);
      await Promise.resolve();
    });
    await waitFor(() => {
      expect(names()).toEqual([shown, shown]);
    });
    await waitFor(() => {
      expect(said).toEqual(notices);
    });
  });
});
