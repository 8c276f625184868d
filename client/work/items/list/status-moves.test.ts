import { describe, expect, it } from 'vitest';
import { finishBody, pendingItemsOf, type StatusMove } from './status-moves';

const now = new Date(2026, 1, 3, 9, 5, 7);

describe('finishBody', () => {
  it.each<{ move: StatusMove; date_conclusion: string | null; progress: string | null }>([
    { move: 'complete', date_conclusion: '2026-02-03 09:05:07', progress: null },
    { move: 'start', date_conclusion: null, progress: '2026-02-03 09:05:07' },
    { move: 'reopen', date_conclusion: null, progress: null },
  ])('$move', ({ move, date_conclusion, progress }) => {
    expect(finishBody(12, move, now)).toEqual({ card_id: 12, date_conclusion, progress });
  });
});

describe('pendingItemsOf', () => {
  const entry = (id: number, depth: unknown) => ({ id, title: `t${String(id)}`, depth });

  it('reads counts and at most three entries per kind, depths kept', () => {
    const pending = pendingItemsOf({
      error: 'pending_items',
      message: 'x',
      pending: {
        subtasks: { count: 5, items: [entry(1, 0), entry(2, 1), entry(3, 2), entry(4, 1)] },
        checklists: { count: 1, items: [entry(9, 1)] },
      },
    });
    expect(pending?.subtasks.count).toBe(5);
    expect(pending?.subtasks.items.map((item) => [item.id, item.depth])).toEqual([
      [1, 0],
      [2, 1],
      [3, 2],
    ]);
    expect(pending?.checklists).toEqual({ count: 1, items: [{ id: 9, title: 't9', depth: 1 }] });
  });

  it.each([
    { name: 'another refusal', body: { error: 'other', pending: {} } },
    { name: 'no pending record', body: { error: 'pending_items' } },
    { name: 'not a body', body: 'pending_items' },
  ])('$name is not a pending refusal', ({ body }) => {
    expect(pendingItemsOf(body)).toBeNull();
  });

  it('repairs a count lower than the entries, a missing kind and a bad depth', () => {
    const pending = pendingItemsOf({
      error: 'pending_items',
      pending: { subtasks: { count: 0, items: [entry(1, -2), entry(2, 'x')] } },
    });
    expect(pending?.subtasks.count).toBe(2);
    expect(pending?.subtasks.items.map((item) => item.depth)).toEqual([0, 0]);
    expect(pending?.checklists).toEqual({ count: 0, items: [] });
  });
});
