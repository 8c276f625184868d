import { describe, expect, it } from 'vitest';
import {
  newItemRequest,
  newItemSchema,
  type NewItemRequest,
  type NewItemValues,
} from './new-item-request';

const bodyOf = (request: NewItemRequest) => (request.kind === 'warning' ? null : request.body);

const context = { userId: 7, companyId: 3 };
const base: NewItemValues = {
  target: 'here',
  title: '  Relatório ',
  environmentId: 10,
  sectionId: 20,
  parent: null,
  day: new Date(2026, 2, 9),
  assigneeIds: [8, 9],
  priority: 'Alta',
};

describe('newItemRequest', () => {
  it('an item in an environment goes first with the list refresh fields and no completion', () => {
    const request = newItemRequest(base, context);
    expect(request.kind).toBe('card');
    expect(bodyOf(request)).toMatchObject({
      title: 'Relatório',
      user_id: 7,
      pipeline_id: 20,
      environment_id: 10,
      parent_card_id: null,
      top: true,
      responsables: [8, 9],
      due_date: '2026-03-09 00:00:00',
      date: '2026-03-09',
      refresh_pipeline: true,
      list_page: 1,
      list_per_page: 20,
      list_order: 'asc',
      list_sort_by: 'sort',
      search: '',
      filters: {},
    });
    expect(bodyOf(request)).not.toHaveProperty('date_conclusion');
  });

  it('a subtask names its parent (absolute id) in the parent environment, without section', () => {
    const request = newItemRequest(
      { ...base, target: 'subtask', parent: { id: -44, title: 'p', environmentId: 12 } },
      context,
    );
    expect(request.kind).toBe('card');
    expect(bodyOf(request)).toMatchObject({
      parent_card_id: 44,
      environment_id: 12,
      pipeline_id: null,
    });
  });

  it.each([
    {
      name: 'a private item for its first assignee',
      assigneeIds: [8, 9],
      day: base.day,
      user: 8,
      date: '2026-03-09',
    },
    { name: 'a private item for oneself, no day', assigneeIds: [], day: null, user: 7, date: '' },
  ])('$name', ({ assigneeIds, day, user, date }) => {
    expect(newItemRequest({ ...base, target: 'private', assigneeIds, day }, context)).toEqual({
      kind: 'private',
      body: {
        title: 'Relatório',
        description: '',
        priority: 'Alta',
        date,
        enterprise_id: 3,
        user_id: user,
      },
    });
  });

  it.each([
    { change: { target: 'environment', environmentId: null }, message: 'select_an_environment' },
    { change: { target: 'environment', sectionId: null }, message: 'select_a_pipeline' },
    { change: { target: 'subtask', parent: null }, message: 'select_a_task' },
  ] as const)('missing choice → $message', ({ change, message }) => {
    expect(newItemRequest({ ...base, ...change }, context)).toEqual({ kind: 'warning', message });
  });

  it('a day-less item sends null dates', () => {
    const request = newItemRequest({ ...base, day: null }, context);
    expect(request.kind).toBe('card');
    expect(bodyOf(request)).toMatchObject({ due_date: null, date: null });
  });
});

describe('newItemSchema', () => {
  it.each([
    { title: '', valid: false },
    { title: '   ', valid: false },
    { title: 'x', valid: true },
  ])('title "$title"', ({ title, valid }) => {
    expect(newItemSchema.safeParse({ ...base, title }).success).toBe(valid);
  });
});
