import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COMPANY, FakeApi, failure, ME, renderInCompany, toastSpy } from '../dialog-test-kit';
import { asEnvironment, type Environment } from '../environments/environment-types';
import { ShareEnvironmentDialog } from './ShareEnvironmentDialog';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));
vi.setConfig({ testTimeout: 30_000 });

const person = (id: number, name: string) => ({
  id,
  name,
  email: `${name.toLowerCase()}@example.test`,
  profile_photo_path: null,
  color_icon_enterprise: { color: '#123456', letter: name.charAt(0) },
});
const ana = person(ME.id, 'Ana');
const bruno = person(8, 'Bruno');
const carla = person(9, 'Carla');
const davi = person(10, 'Davi');

const environment = (permission: string, role: string): Environment =>
  asEnvironment({
    id: 12,
    uuid: 'env-12',
    name: 'Vendas',
    permission,
    only_member: 0,
    user_permission: { role_environment: role },
  }) as Environment;

let api: FakeApi;
let said: string[];
const changed = vi.fn();
const left = vi.fn();

function serve(members: { user: ReturnType<typeof person>; role: string }[]) {
  api
    .on(
      'GET /permission-environment/see-permissions/12',
      members.map(({ user, role }) => ({ user, role_environment: role })),
    )
    .on(`GET /enterprise/all-users/${String(COMPANY.id)}`, [ana, bruno, carla, davi]);
}

function mount(target: Environment) {
  return renderInCompany(
    <ShareEnvironmentDialog
      environment={target}
      open
      onOpenChange={() => undefined}
      onEnvironmentChanged={changed}
      onLeft={left}
    />,
  );
}

/** Each row as "name|role|implicit". */
async function rows() {
  const list = await screen.findByTestId('share-list');
  await waitFor(() => {
    expect(within(list).getAllByTestId('share-row').length).toBeGreaterThan(0);
  });
  return within(list)
    .getAllByTestId('share-row')
    .map((row) => {
      const role =
        within(row).queryByRole('button', { name: /^Cargo de/ })?.textContent ??
        row.querySelector('span.px-2')?.textContent;
      return `${row.querySelector('p')?.textContent ?? ''}|${role ?? ''}|${row.dataset.implicit ?? ''}`;
    });
}

function pickRole(name: string, role: string) {
  fireEvent.keyDown(screen.getByRole('button', { name: new RegExp(`^Cargo de ${name}:`) }), {
    key: 'Enter',
  });
  fireEvent.click(screen.getByRole('menuitemradio', { name: new RegExp(`^${role}`) }));
}

beforeEach(() => {
  api = new FakeApi()
    .on('POST /permission-environment', { message: 'Permissão atualizada' })
    .on('POST /permission-environment/delete', {})
    .on('GET /folder', { folders: [] });
  holder.api = api;
  said = toastSpy(toast);
  changed.mockReset();
  left.mockReset();
});

afterEach(() => {
  cleanup();
  holder.api = null;
});

describe('the share list', () => {
  it.each([
    {
      permission: 'public',
      listed: [
        'Ana (você)|Acesso completo|false',
        'Carla|Visualizar|false',
        'Bruno|Pode editar conteúdo|true',
        'Davi|Pode editar conteúdo|true',
      ],
    },
    {
      permission: 'private',
      listed: ['Ana (você)|Acesso completo|false', 'Carla|Visualizar|false'],
    },
  ])('of a $permission environment', async ({ permission, listed }) => {
    serve([
      { user: ana, role: 'owner' },
      { user: carla, role: 'view' },
    ]);
    mount(environment(permission, 'owner'));
    expect(screen.getByRole('dialog', { name: 'Compartilhar “Vendas”' })).toBeTruthy();
    await waitFor(async () => {
      expect(await rows()).toEqual(listed);
    });
  });

  it('is read-only below owner', async () => {
    serve([
      { user: ana, role: 'edit' },
      { user: bruno, role: 'owner' },
    ]);
    mount(environment('private', 'edit'));
    expect(screen.getByRole('dialog', { name: 'Pessoas com acesso a “Vendas”' })).toBeTruthy();
    expect(await rows()).toEqual([
      'Ana (você)|Pode editar conteúdo|false',
      'Bruno|Acesso completo|false',
    ]);
    expect(screen.queryByRole('button', { name: /^Cargo de/ })).toBeNull();
    expect(screen.queryByRole('button', { name: /^Remover/ })).toBeNull();
    expect(screen.queryByTestId('add-people')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Copiar link' })).toBeNull();
    expect(screen.getByRole('switch', { name: 'Ambiente privado' }).hasAttribute('disabled')).toBe(
      true,
    );
  });
});

describe('changing roles', () => {
  it('confirms before an owner lowers his own role', async () => {
    serve([
      { user: ana, role: 'owner' },
      { user: bruno, role: 'owner' },
    ]);
    mount(environment('private', 'owner'));
    await rows();
    pickRole('Ana', 'Comentar');
    const ask = await screen.findByTestId('demotion-dialog');
    expect(within(ask).getByRole('heading', { name: 'Rebaixar seu acesso?' })).toBeTruthy();
    expect(ask.textContent).toContain('Gerenciar membros e cargos');
    expect(api.called('POST', '/permission-environment')).toEqual([]);
    fireEvent.click(within(ask).getByRole('button', { name: 'Prosseguir assim mesmo' }));
    await waitFor(() => {
      expect(api.called('POST', '/permission-environment').map((call) => call.body)).toEqual([
        { environment_id: 12, user_id: ME.id, permission: 'comment' },
      ]);
    });
    await waitFor(() => {
      expect(changed).toHaveBeenCalled();
    });
  });

  it.each([
    {
      what: 'lowering his role',
      act: () => {
        pickRole('Ana', 'Visualizar');
      },
    },
    {
      what: 'leaving',
      act: () => fireEvent.click(screen.getByRole('button', { name: 'Sair do ambiente' })),
    },
  ])('the only owner is stopped from $what', async ({ act }) => {
    serve([
      { user: ana, role: 'owner' },
      { user: carla, role: 'complete_access' },
    ]);
    mount(environment('private', 'owner'));
    await rows();
    act();
    const stop = await screen.findByTestId('only-owner-dialog');
    expect(within(stop).getByRole('heading').textContent).toBe(
      'Você é o único com Acesso completo',
    );
    expect(
      within(stop)
        .getAllByRole('button')
        .map((button) => button.textContent),
    ).toEqual(['Entendi']);
    fireEvent.click(within(stop).getByRole('button', { name: 'Entendi' }));
    await waitFor(() => {
      expect(screen.queryByTestId('only-owner-dialog')).toBeNull();
    });
    expect(api.calls.filter((call) => call.method === 'POST')).toEqual([]);
  });

  it('leaves after the confirmation when another owner remains', async () => {
    serve([
      { user: ana, role: 'owner' },
      { user: bruno, role: 'owner' },
    ]);
    mount(environment('private', 'owner'));
    await rows();
    fireEvent.click(screen.getByRole('button', { name: 'Sair do ambiente' }));
    const ask = await screen.findByTestId('leave-dialog');
    expect(
      within(ask)
        .getAllByRole('button')
        .map((button) => button.textContent),
    ).toEqual(['Cancelar', 'Sair']);
    fireEvent.click(within(ask).getByRole('button', { name: 'Sair' }));
    await waitFor(() => {
      expect(left).toHaveBeenCalledTimes(1);
    });
    expect(api.called('POST', '/permission-environment/delete')[0]?.body).toEqual({
      user_id: ME.id,
      environment_id: 12,
    });
  });

  it.each([
    { name: 'Carla', button: 'Remover Carla', notice: 'success: Carla removido do ambiente' },
    { name: '', button: 'Remover carla@example.test', notice: 'success: Removido do ambiente' },
  ])('removing "$name" names the person', async ({ name, button, notice }) => {
    serve([
      { user: ana, role: 'owner' },
      { user: { ...carla, name }, role: 'view' },
    ]);
    mount(environment('private', 'owner'));
    await rows();
    fireEvent.click(screen.getByRole('button', { name: button }));
    await waitFor(() => {
      expect(said).toEqual([notice]);
    });
    expect(api.called('POST', '/permission-environment/delete')[0]?.body).toEqual({
      user_id: carla.id,
      environment_id: 12,
    });
  });

  it('adds a person with the view role by default', async () => {
    serve([{ user: ana, role: 'owner' }]);
    mount(environment('private', 'owner'));
    await rows();
    const add = screen.getByTestId('add-people');
    expect(within(add).getByRole('button', { name: 'Adicionar' }).hasAttribute('disabled')).toBe(
      true,
    );
    fireEvent.click(await within(add).findByRole('option', { name: /Davi/ }));
    fireEvent.click(within(add).getByRole('button', { name: 'Adicionar' }));
    await waitFor(() => {
      expect(api.called('POST', '/permission-environment').map((call) => call.body)).toEqual([
        { environment_id: 12, user_id: davi.id, permission: 'view' },
      ]);
    });
    await waitFor(() => {
      expect(said).toEqual(['success: Permissão atualizada']);
    });
  });
});

describe('switching visibility', () => {
  it.each([
    { answer: 'accepted', fails: false, checked: 'true', notices: [] },
    {
      answer: 'refused',
      fails: true,
      checked: 'false',
      notices: ['error: Não foi possível alterar a visibilidade. Tente novamente.'],
    },
  ])('flips at once and stays flipped only when $answer', async ({ fails, checked, notices }) => {
    let answer: (ok: boolean) => void = () => undefined;
    api.on(
      'POST /environment/update-permission',
      () =>
        new Promise((resolve, reject) => {
          answer = (ok) => {
            if (ok) resolve({});
            else reject(failure(500));
          };
        }),
    );
    serve([{ user: ana, role: 'owner' }]);
    mount(environment('public', 'owner'));
    await rows();
    const toggle = screen.getByRole('switch', { name: 'Ambiente privado' });
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    await waitFor(() => {
      expect(toggle.getAttribute('aria-checked')).toBe('true');
    });
    await waitFor(() => {
      expect(api.called('POST', '/environment/update-permission')[0]?.body).toEqual({
        permission: 'private',
        environment_id: 12,
        only_member: 0,
      });
    });
    answer(!fails);
    await waitFor(() => {
      expect(said).toEqual(notices);
    });
    await waitFor(() => {
      expect(toggle.getAttribute('aria-checked')).toBe(checked);
    });
    expect(changed).toHaveBeenCalledTimes(fails ? 0 : 1);
  });
});
