import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred, failure } from '../environments/environment-test-kit';
import { pipelinesKey } from '../work-keys';
import type { Pipeline } from './section-types';
import { isPlaceholder, useBoardSections, type BoardSectionsService } from './use-board-sections';

const ENV = 12;
const COMPANY = 3;

const section = (id: number, name: string, sort: number, hide = 0): Pipeline => ({
  id,
  name,
  sort,
  hide,
  color: '#2563eb',
  photo: '',
  only_responsable_card: 0,
  column_order: [],
  environment_id: ENV,
  enterprise_id: COMPANY,
});

const A = section(1, 'A', 0);
const H = section(2, 'H', 1, 1);
const B = section(3, 'B', 2);
const C = section(4, 'C', 3);

function fakeService(overrides: Partial<BoardSectionsService> = {}) {
  return {
    list: vi.fn<BoardSectionsService['list']>(() => Promise.resolve([A, H, B, C])),
    create: vi.fn<BoardSectionsService['create']>(() => Promise.resolve(section(9, 'New', 4))),
    update: vi.fn<BoardSectionsService['update']>(() => Promise.resolve(null)),
    move: vi.fn<BoardSectionsService['move']>(() => Promise.resolve({})),
    setHidden: vi.fn<BoardSectionsService['setHidden']>(() => Promise.resolve({})),
    remove: vi.fn<BoardSectionsService['remove']>(() => Promise.resolve({})),
    ...overrides,
  };
}

async function board(service = fakeService()) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const hook = renderHook(() => useBoardSections(ENV, COMPANY, service), { wrapper });
  await waitFor(() => {
    expect(hook.result.current.query.isSuccess).toBe(true);
  });
  const cached = () => client.getQueryData<Pipeline[]>(pipelinesKey(ENV)) ?? [];
  return { hook, service, cached, names: () => cached().map((entry) => entry.name) };
}

afterEach(() => {
  cleanup();
});

describe('creating a column from the board', () => {
  it('shows a placeholder at once, then takes the id and sort of the answer', async () => {
    const answer = deferred<Pipeline | null>();
    const success = vi.spyOn(toast, 'success');
    const { hook, service, cached } = await board(
      fakeService({ create: vi.fn(() => answer.promise) }),
    );
    let done: Promise<boolean> = Promise.resolve(false);
    act(() => {
      done = hook.result.current.create({ name: 'New', color: '', photo: '🚀' });
    });
    await waitFor(() => {
      expect(cached().at(-1)?.name).toBe('New');
    });
    const placeholder = cached().at(-1) as Pipeline;
    expect(isPlaceholder(placeholder)).toBe(true);
    expect(placeholder).toMatchObject({ hide: 0, only_responsable_card: 0, photo: '🚀' });
    expect(service.create).toHaveBeenCalledWith({
      name: 'New',
      enterprise_id: COMPANY,
      environment_id: ENV,
      color: '',
      hide: 0,
      photo: '🚀',
    });
    answer.resolve(section(9, 'New', 4));
    await act(() => done);
    expect(cached().at(-1)).toMatchObject({ id: 9, sort: 4, name: 'New' });
    expect(isPlaceholder(cached().at(-1) as Pipeline)).toBe(false);
    expect(success).toHaveBeenCalledWith('Coluna cadastrada com sucesso!');
  });

  it('puts the board back and tells when refused', async () => {
    const refused = vi.spyOn(toast, 'error');
    const { hook, names } = await board(fakeService({ create: vi.fn(() => failure(500)) }));
    await act(() => hook.result.current.create({ name: 'New', color: '#2563eb', photo: '' }));
    expect(names()).toEqual(['A', 'H', 'B', 'C']);
    expect(refused).toHaveBeenCalledWith('Erro ao criar coluna.');
  });
});

describe('moving a column', () => {
  it('sends the index among all sections and renumbers the cache', async () => {
    const { hook, service, cached, names } = await board();
    // The shown columns A, B, C become B, C, A.
    await act(() => hook.result.current.move(A.id, [B.id, C.id, A.id]));
    expect(service.move).toHaveBeenCalledWith(A.id, {
      sort: 3,
      enterprise_id: COMPANY,
      environment_id: ENV,
    });
    expect(names()).toEqual(['H', 'B', 'C', 'A']);
    expect(cached().map((entry) => entry.sort)).toEqual([0, 1, 2, 3]);
  });

  it('restores the order and tells when refused', async () => {
    const refused = vi.spyOn(toast, 'error');
    const { hook, names } = await board(fakeService({ move: vi.fn(() => failure(403)) }));
    await act(() => hook.result.current.move(C.id, [C.id, A.id, B.id]));
    expect(names()).toEqual(['A', 'H', 'B', 'C']);
    expect(refused).toHaveBeenCalledWith('Falha ao atualizar a ordem. Mudança revertida.');
  });
});

describe('changing a column', () => {
  it.each<[string, (hook: ReturnType<typeof useBoardSections>) => Promise<boolean>, object]>([
    ['rename', (hook) => hook.rename(B, '  Doing '), { name: 'Doing', color: '#2563eb' }],
    ['recolour', (hook) => hook.setColor(B, '#16a34a'), { color: '#16a34a', photo: '' }],
    ['emoji', (hook) => hook.setEmoji(B, '🔥'), { color: '#2563eb', photo: '🔥' }],
  ])('%s sends the whole section with its current sort', async (_case, change, expected) => {
    const { hook, service, cached } = await board();
    await act(() => change(hook.result.current));
    expect(service.update).toHaveBeenCalledWith(B.id, {
      name: B.name,
      sort: B.sort,
      enterprise_id: COMPANY,
      environment_id: ENV,
      color: B.color,
      photo: B.photo,
      ...expected,
    });
    expect(cached().find((entry) => entry.id === B.id)).toMatchObject(expected);
  });

  it.each(['', '   ', 'B'])('does not send a rename to %j', async (name) => {
    const { hook, service } = await board();
    await act(() => hook.result.current.rename(B, name));
    expect(service.update).not.toHaveBeenCalled();
  });

  it('puts a refused rename back', async () => {
    const refused = vi.spyOn(toast, 'error');
    const { hook, names } = await board(fakeService({ update: vi.fn(() => failure(500)) }));
    await act(() => hook.result.current.rename(B, 'Doing'));
    expect(names()).toEqual(['A', 'H', 'B', 'C']);
    expect(refused).toHaveBeenCalledWith('Erro ao atualizar coluna');
  });

  it('hides a column', async () => {
    const { hook, service, cached } = await board();
    await act(() => hook.result.current.hide(B));
    expect(service.setHidden).toHaveBeenCalledWith(B.id, 1);
    expect(cached().find((entry) => entry.id === B.id)?.hide).toBe(1);
  });
});

describe('deleting a column', () => {
  it.each([
    [422, /^Esta coluna tem leads relacionados/],
    [403, /^Erro ao deletar coluna\.$/],
  ])('refused with %s puts it back and tells why', async (status, notice) => {
    const refused = vi.spyOn(toast, 'error');
    const { hook, names } = await board(fakeService({ remove: vi.fn(() => failure(status)) }));
    await act(() => hook.result.current.remove(B));
    expect(names()).toEqual(['A', 'H', 'B', 'C']);
    expect(refused.mock.calls[0]?.[0]).toMatch(notice);
  });

  it('accepted removes it', async () => {
    const success = vi.spyOn(toast, 'success');
    const { hook, names } = await board();
    await act(() => hook.result.current.remove(B));
    expect(names()).toEqual(['A', 'H', 'C']);
    expect(success).toHaveBeenCalledWith('Coluna deletada com sucesso!');
  });
});
