import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Pipeline } from './section-types';
import { SectionsBoard } from './SectionsBoard';
import type { BoardSectionsService } from './use-board-sections';

const section = (id: number, name: string, sort: number, hide = 0): Pipeline => ({
  id,
  name,
  sort,
  hide,
  color: '#2563eb',
  photo: '',
  only_responsable_card: 0,
  column_order: [],
  environment_id: 12,
  enterprise_id: 3,
});

function fakeService(): BoardSectionsService {
  return {
    list: vi.fn(() =>
      Promise.resolve([
        section(3, 'Feito', 2),
        section(1, 'A fazer', 0),
        section(2, 'Oculta', 1, 1),
      ]),
    ),
    create: vi.fn(() => Promise.resolve(section(9, 'Nova', 3))),
    update: vi.fn(() => Promise.resolve(null)),
    move: vi.fn(() => Promise.resolve({})),
    setHidden: vi.fn(() => Promise.resolve({})),
    remove: vi.fn(() => Promise.resolve({})),
  };
}

async function mount(editable: boolean, service = fakeService()) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <SectionsBoard environmentId={12} companyId={3} editable={editable} service={service} />
    </QueryClientProvider>,
  );
  await screen.findByRole('list', { name: 'Colunas' });
  return service;
}

const columns = () =>
  screen.getAllByTestId('section-column').map((column) => column.dataset.sectionId);

afterEach(() => {
  cleanup();
});

describe('the sections board', () => {
  it.each([
    [true, 2, 2, 2, 1, 0],
    [false, 0, 0, 0, 0, 2],
  ])(
    'with full access %s: handles %i, name boxes %i, menus %i, new-column %i, headings %i',
    async (editable, handles, names, menus, create, headings) => {
      await mount(editable);
      // Ordered by sort, the hidden section left out.
      expect(columns()).toEqual(['1', '3']);
      expect(screen.queryAllByRole('button', { name: /^Mover a coluna/ })).toHaveLength(handles);
      expect(screen.queryAllByRole('textbox', { name: 'Nome da coluna' })).toHaveLength(names);
      expect(screen.queryAllByRole('button', { name: /^Ações da coluna/ })).toHaveLength(menus);
      expect(screen.queryAllByRole('button', { name: 'Nova coluna' })).toHaveLength(create);
      expect(screen.queryAllByRole('heading', { level: 2 })).toHaveLength(headings);
    },
  );

  it('asks for a name and an icon before creating a column', async () => {
    const service = await mount(true);
    fireEvent.click(screen.getByRole('button', { name: 'Nova coluna' }));
    const form = screen.getByRole('form', { name: 'Nova coluna' });
    fireEvent.click(within(form).getByRole('button', { name: 'Criar coluna' }));
    const alert = within(form).getByRole('alert');
    expect(alert.textContent).toContain('Digite o nome da coluna!');
    expect(alert.textContent).toContain('Selecione uma cor ou um emoji!');
    expect(service.create).not.toHaveBeenCalled();
    expect(within(form).getByPlaceholderText('Nome da coluna..')).toBeTruthy();
  });

  it('renames a column when its name box is left', async () => {
    const service = await mount(true);
    const [first] = screen.getAllByRole('textbox', { name: 'Nome da coluna' });
    fireEvent.change(first as HTMLElement, { target: { value: 'Backlog' } });
    await act(async () => {
      fireEvent.blur(first as HTMLElement);
      await Promise.resolve();
    });
    expect(service.update).toHaveBeenCalledWith(
      1,
      expect.objectContaining({ name: 'Backlog', sort: 0 }),
    );
  });

  it('says the column and its items go to the trash before deleting', async () => {
    const service = await mount(true);
    const [menu] = screen.getAllByRole('button', { name: /^Ações da coluna/ });
    fireEvent.pointerDown(menu as HTMLElement, { button: 0, ctrlKey: false, pointerType: 'mouse' });
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Excluir coluna' }));
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('lixeira');
    expect(dialog.textContent).toMatch(/restaurad/);
    expect(dialog.textContent).not.toContain('permanentemente');
    expect(service.remove).not.toHaveBeenCalled();
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: 'Mover para a lixeira' }));
      await Promise.resolve();
    });
    expect(service.remove).toHaveBeenCalledWith(1);
    await waitFor(() => {
      expect(columns()).toEqual(['3']);
    });
  });
});
