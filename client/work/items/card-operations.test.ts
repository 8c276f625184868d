import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CARD_DELETED_EVENT,
  CARD_DELETED_FAILED_EVENT,
  listenWindowEvent,
} from '../../core/events/window-events';
import { cachedCard } from './card-cache';
import { PlaceholderMoves } from './card-drop';
import { bulkErrorKey, bulkNotice, pendingItemsOf, type Notice } from './card-notices';
import { bulkWrites, cardOperations, statusValues } from './card-operations';
import type { cardService, CreateCardBody } from './card-service';
import { asCard, asSectionPage, type Card } from './card-types';
import type { ServiceError } from '../../core/api/service-error';
import { deferred } from '../environments/environment-test-kit';
import {
  ENVIRONMENT,
  freshClient,
  pivot,
  sectionState,
  seedDetail,
  seedSection,
  uuidOf,
} from './card-test-kit';

type Service = typeof cardService;

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});

function setup(service: Partial<Service>) {
  const queryClient = freshClient();
  seedSection(queryClient, 9, [[1, 2], [3]]);
  seedSection(queryClient, 10, [[4]]);
  seedDetail(queryClient, 2, { updated_at: '2026-12-17 10:00:00' });
  const notices: Notice[] = [];
  const moves = new PlaceholderMoves();
  const operations = cardOperations({
    queryClient,
    notify: (notice) => notices.push(notice),
    service: service as Service,
    moves,
    now: () => new Date(2026, 11, 17, 9, 30, 0),
  });
  return { queryClient, notices, operations, moves };
}

const refused = (body?: unknown): ServiceError => ({
  status: 422,
  message: 'refused',
  ...(body ? { body } : {}),
});

function refusal(body?: unknown): Promise<never> {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(refused(body));
}

function item(id: number): Card {
  const card = asCard({ id });
  if (!card) throw new Error('bad fixture');
  return card;
}

describe('rollback with the notice of each operation', () => {
  const cases: {
    name: string;
    service: Partial<Service>;
    run: (operations: ReturnType<typeof cardOperations>) => Promise<unknown>;
    notice: string;
  }[] = [
    {
      name: 'move',
      service: { order: vi.fn(() => refusal()) },
      run: (operations) =>
        operations.move({
          environmentId: ENVIRONMENT,
          pivot: pivot(2, 9),
          fromSectionId: 9,
          toSectionId: 10,
          index: 0,
        }),
      notice: 'Erro ao mover card!',
    },
    {
      name: 'status',
      service: { finish: vi.fn(() => refusal()) },
      run: (operations) => operations.setStatus(2, 'complete'),
      notice: 'error_updating_task_status',
    },
    {
      name: 'due date',
      service: { updateDates: vi.fn(() => refusal()) },
      run: (operations) => operations.setDueDate(2, new Date(2026, 11, 24)),
      notice: 'error_updating_date',
    },
    {
      name: 'assignee',
      service: { addResponsable: vi.fn(() => refusal()) },
      run: (operations) =>
        operations.addAssignee(
          2,
          {
            id: 5,
            name: 'Bia',
            profile_photo_path: null,
            color: null,
            icon_color: null,
            letter: 'B',
          },
          1,
        ),
      notice: 'error_allocating_responsible_task',
    },
    {
      name: 'label',
      service: { activateLabel: vi.fn(() => refusal()) },
      run: (operations) => operations.addLabel(2, { id: 6, name: 'X', color: '#d32f2f' }),
      notice: 'label_update_failed',
    },
    {
      name: 'update',
      service: { update: vi.fn(() => refusal()) },
      run: (operations) => operations.update(2, { title: 'changed', priority: 'Alta' }),
      notice: 'error_updating_task',
    },
    {
      name: 'delete',
      service: { remove: vi.fn(() => refusal()) },
      run: (operations) => operations.remove(item(2), 9),
      notice: 'error_deleting_task',
    },
    {
      name: 'move to another environment',
      service: { moveEnvironment: vi.fn(() => refusal()) },
      run: (operations) =>
        operations.moveEnvironment({ id: 2, pipeline_id: 9, parent_card_id: null }, 8, 30),
      notice: 'Falha ao mover tarefa',
    },
  ];

  it.each(cases)('$name puts every cache back', async ({ service, run, notice }) => {
    const { queryClient, notices, operations } = setup(service);
    const before = queryClient
      .getQueryCache()
      .getAll()
      .map((query) => [query.queryKey, query.state.data]);
    await run(operations);
    const after = queryClient
      .getQueryCache()
      .getAll()
      .map((query) => [query.queryKey, query.state.data]);
    expect(after).toEqual(before);
    expect(notices.map((shown) => [shown.tone, shown.key])).toEqual([['error', notice]]);
  });
});

describe('move', () => {
  it('moves the item in every cache first and sends its final index', async () => {
    const answer = deferred<ReturnType<typeof asCard>>();
    const order = vi.fn(() => answer.promise);
    const { queryClient, operations } = setup({ order });
    const done = operations.move({
      environmentId: ENVIRONMENT,
      pivot: pivot(2, 9),
      fromSectionId: 9,
      toSectionId: 10,
      index: 5,
    });
    await vi.waitFor(() => {
      expect(order).toHaveBeenCalledWith(102, 10, 1);
    });
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1], [3]], totals: [2, 2] });
    expect(sectionState(queryClient, 10)).toEqual({ pages: [[4, 2]], totals: [2] });
    expect(cachedCard(queryClient, uuidOf(2))?.pipeline_id).toBe(10);
    answer.resolve(asCard({ id: 2, title: 'from the service', pipeline_id: 10 }));
    expect(await done).toBe(true);
    expect(cachedCard(queryClient, 2)?.title).toBe('from the service');
  });

  it('queues the move of a placeholder and sends it with the real ids after the creation', async () => {
    const creation = deferred<{ card: ReturnType<typeof asCard>; firstPage: null }>();
    const order = vi.fn(() => Promise.resolve(null));
    const { queryClient, operations, notices } = setup({
      create: vi.fn(() => creation.promise),
      order,
    });
    const created = operations.createInSection({
      environmentId: ENVIRONMENT,
      sectionId: 9,
      title: '  Nova  ',
      top: true,
      userId: 7,
    });
    await vi.waitFor(() => {
      expect(sectionState(queryClient, 9).pages[0]).toHaveLength(3);
    });
    const placeholder = sectionState(queryClient, 9).pages[0]?.[0] ?? 0;
    expect(Number.isInteger(placeholder)).toBe(false);
    expect(sectionState(queryClient, 9).totals).toEqual([4, 4]);
    await operations.move({
      environmentId: ENVIRONMENT,
      pivot: {
        card_id: placeholder,
        card_pivot_id: placeholder,
        card: { id: placeholder, uuid: `temp-${String(placeholder)}` },
      },
      fromSectionId: 9,
      toSectionId: 10,
      index: 1,
    });
    expect(order).not.toHaveBeenCalled();
    expect(sectionState(queryClient, 10).pages).toEqual([[4, placeholder]]);
    creation.resolve({
      card: asCard({
        id: 50,
        uuid: uuidOf(50),
        title: 'Nova',
        card_pivots: [{ id: 150, pipeline_id: 9 }],
      }),
      firstPage: null,
    });
    expect((await created)?.id).toBe(50);
    expect(order).toHaveBeenCalledWith(150, 10, 1);
    expect(sectionState(queryClient, 10).pages).toEqual([[4, 50]]);
    expect(sectionState(queryClient, 9).pages).toEqual([[1, 2], [3]]);
    expect(notices.map((notice) => notice.key)).toEqual(['task_created_successfully']);
  });
});

describe('creation', () => {
  it('swaps the ids of the placeholder and takes the first page of the answer', async () => {
    const firstPage = asSectionPage({
      data: [pivot(50, 9), pivot(1, 9)].map((entry) => ({
        ...entry,
        card_pivot_id: entry.card_pivot_id,
      })),
      total: 4,
      current_page: 1,
      last_page: 2,
      per_page: 2,
    });
    const create = vi.fn<(body: CreateCardBody) => ReturnType<Service['create']>>(() =>
      Promise.resolve({ card: asCard({ id: 50, uuid: uuidOf(50), title: 'Nova' }), firstPage }),
    );
    const { queryClient, operations } = setup({ create });
    const onCreated = vi.fn();
    await operations.createInSection({
      environmentId: ENVIRONMENT,
      sectionId: 9,
      title: 'Nova',
      top: true,
      userId: 7,
      onCreated,
    });
    expect(create).toHaveBeenCalledWith(
      expect.objectContaining({
        title: 'Nova',
        top: true,
        pipeline_id: 9,
        environment_id: ENVIRONMENT,
      }),
    );
    expect(create.mock.calls[0]?.[0]).not.toHaveProperty('date_conclusion');
    expect(sectionState(queryClient, 9)).toEqual({
      pages: [
        [50, 1],
        [2, 3],
      ],
      totals: [4, 4],
    });
    expect(onCreated).toHaveBeenCalledWith(
      expect.objectContaining({ uuid: uuidOf(50) }),
      expect.stringMatching(/^temp-/),
    );
  });

  it.each([
    { name: 'a refusal', create: () => refusal() },
    {
      name: 'an answer without the item',
      create: () => Promise.resolve({ card: null, firstPage: null }),
    },
  ])('removes the placeholder after $name', async ({ create }) => {
    const { queryClient, operations, notices } = setup({ create: vi.fn(create) });
    expect(
      await operations.createInSection({
        environmentId: ENVIRONMENT,
        sectionId: 9,
        title: 'x',
        top: false,
        userId: 7,
      }),
    ).toBeNull();
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], [3]], totals: [3, 3] });
    expect(notices.map((notice) => notice.key)).toEqual(['Erro ao criar tarefa']);
  });

  it('sends nothing for an empty title', async () => {
    const create = vi.fn();
    const { operations } = setup({ create });
    expect(
      await operations.createInSection({
        environmentId: ENVIRONMENT,
        sectionId: 9,
        title: '  ',
        top: true,
        userId: 7,
      }),
    ).toBeNull();
    expect(create).not.toHaveBeenCalled();
  });
});

describe('status', () => {
  it.each([
    [
      'complete',
      { date_conclusion: '2026-12-17 09:30:00', progress: null },
      'task_completed_successfully',
    ],
    [
      'start',
      { date_conclusion: null, progress: '2026-12-17 09:30:00' },
      'task_in_progress_successfully',
    ],
    ['reopen', { date_conclusion: null, progress: null }, 'task_reopened_successfully'],
  ] as const)('%s sends %j', async (move, values, notice) => {
    expect(statusValues(move, new Date(2026, 11, 17, 9, 30, 0))).toEqual(values);
    const finish = vi.fn(() => Promise.resolve(null));
    const { operations, notices, queryClient } = setup({ finish });
    expect(await operations.setStatus(2, move)).toEqual({ outcome: 'done' });
    expect(finish).toHaveBeenCalledWith({ card_id: 2, ...values });
    expect(cachedCard(queryClient, 2)).toMatchObject(values);
    expect(notices.map((shown) => shown.key)).toEqual([notice]);
  });

  it('answers the pending children of a refused completion, without an error notice', async () => {
    const items = [1, 2, 3, 4].map((id) => ({
      id,
      title: `s${String(id)}`,
      priority: null,
      responsibles: [],
      depth: id - 1,
    }));
    const body = {
      error: 'pending_items',
      message: 'pending',
      pending: { subtasks: { count: 5, items }, checklists: { count: 1, items: [items[0]] } },
    };
    const { operations, notices, queryClient } = setup({
      finish: vi.fn(() => refusal(body)),
    });
    const result = await operations.setStatus(2, 'complete');
    expect(result).toMatchObject({
      outcome: 'pending',
      pending: { subtasks: { count: 5 }, checklists: { count: 1 } },
    });
    expect(
      result.outcome === 'pending' ? result.pending.subtasks.items.map((item) => item.depth) : [],
    ).toEqual([0, 1, 2]);
    expect(cachedCard(queryClient, 2)?.date_conclusion).toBeNull();
    expect(notices).toEqual([]);
  });

  it.each([
    [{ error: 'other' }, null],
    [undefined, null],
    [
      { error: 'pending_items', pending: {} },
      { subtasks: { count: 0, items: [] }, checklists: { count: 0, items: [] } },
    ],
  ])('reads %j as pending %j', (body, expected) => {
    expect(pendingItemsOf(refused(body))).toEqual(expected);
  });
});

describe('deletion', () => {
  it('drops the item at once and puts it back with card-deleted-failed when refused', async () => {
    const removal = deferred<unknown>();
    const { queryClient, operations } = setup({ remove: vi.fn(() => removal.promise) });
    const deleted: unknown[] = [];
    const restored: unknown[] = [];
    stops.push(listenWindowEvent(CARD_DELETED_EVENT, (detail) => deleted.push(detail)));
    stops.push(listenWindowEvent(CARD_DELETED_FAILED_EVENT, (detail) => restored.push(detail)));
    const done = operations.remove(item(2), 9);
    await vi.waitFor(() => {
      expect(sectionState(queryClient, 9).pages).toEqual([[1], [3]]);
    });
    expect(deleted).toEqual([{ card_id: 2, pipeline_id: 9 }]);
    removal.reject(refused());
    expect(await done).toBe(false);
    expect(sectionState(queryClient, 9).pages).toEqual([[1, 2], [3]]);
    expect(restored).toMatchObject([{ card: { id: 2 }, pipeline_id: 9 }]);
  });
});

describe('bulk', () => {
  it.each([
    {
      name: 'all succeeded',
      answer: { success_ids: [1, 2], failed: [], succeeded: [] },
      notice: { tone: 'success', key: 'pipeline_data_bulk_priority_success', values: { count: 2 } },
      priorities: ['Urgente', 'Urgente'],
    },
    {
      name: 'some succeeded: the failed rows are put back',
      answer: { success_ids: [1], failed: [{ id: 2, message: 'not found' }], succeeded: [] },
      notice: { tone: 'warning', key: 'pipeline_data_bulk_priority_partial_title' },
      priorities: ['Urgente', null],
    },
    {
      name: 'none succeeded',
      answer: {
        success_ids: [],
        failed: [
          { id: 1, message: 'not found' },
          { id: 2, message: '' },
        ],
        succeeded: [],
      },
      notice: { tone: 'error', key: 'pipeline_data_bulk_action_error', detail: 'not found' },
      priorities: [null, null],
    },
  ])('$name', async ({ answer, notice, priorities }) => {
    const { queryClient, operations, notices } = setup({});
    const request = vi.fn(() => Promise.resolve(answer));
    await operations.bulk(
      'priority',
      [1, 2, 0.5],
      bulkWrites.priority(queryClient, 'Urgente'),
      request,
    );
    expect(request).toHaveBeenCalledWith([1, 2]);
    expect([cachedCard(queryClient, 1)?.priority, cachedCard(queryClient, 2)?.priority]).toEqual(
      priorities,
    );
    expect(notices).toMatchObject([notice]);
  });

  it('puts every row back with the action error when the request fails', async () => {
    const { queryClient, operations, notices } = setup({});
    await operations.bulk('delete', [1, 3], bulkWrites.remove(queryClient), () => refusal());
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], [3]], totals: [3, 3] });
    expect(notices.map((notice) => notice.key)).toEqual(['pipeline_data_bulk_delete_error']);
  });

  it.each([
    [
      'responsible_add',
      'pipeline_data_bulk_responsible_add_success',
      'pipeline_data_bulk_responsible_error',
    ],
    ['label_remove', 'pipeline_data_bulk_label_remove_success', 'pipeline_data_bulk_label_error'],
    ['due_date', 'pipeline_data_bulk_due_date_success', 'pipeline_data_bulk_due_date_error'],
  ] as const)('%s succeeds as %s and fails as %s', (action, success, error) => {
    expect(bulkNotice(action, { success_ids: [3], failed: [], succeeded: [] })).toMatchObject({
      key: success,
      values: { count: 1 },
    });
    expect(bulkErrorKey(action)).toBe(error);
  });

  it('tells the partial counts with their one and many texts', () => {
    expect(
      bulkNotice('move', { success_ids: [1, 2], failed: [{ id: 3, message: 'x' }], succeeded: [] })
        .description,
    ).toEqual({
      key: 'pipeline_data_bulk_partial_description',
      values: {
        success: 2,
        failed: 1,
        successText: { textKey: 'pipeline_data_bulk_partial_success_text', count: 2 },
        failedText: { textKey: 'pipeline_data_bulk_partial_failed_text', count: 1 },
      },
    });
  });
});
