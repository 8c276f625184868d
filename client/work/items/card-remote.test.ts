import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CARD_CREATED_REMOTE_EVENT,
  CARD_DELETED_EVENT,
  CARD_MOVED_REMOTE_EVENT,
  CARD_UPDATED_EVENT,
  CARDS_BATCH_UPDATED_EVENT,
  listenWindowEvent,
  type TovuWindowEventName,
} from '../../core/events/window-events';
import { handlerForEvent } from '../../core/realtime/event-dispatch';
import { cardWpStatusKey } from '../work-keys';
import { cachedCard } from './card-cache';
import { cardEventHandlers, type CardEventContext } from './card-remote';
import {
  ENVIRONMENT,
  freshClient,
  pivot,
  sectionState,
  seedDetail,
  seedSection,
  uuidOf,
} from './card-test-kit';

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});

function heard(name: TovuWindowEventName): unknown[] {
  const details: unknown[] = [];
  stops.push(listenWindowEvent(name, (detail) => details.push(detail)));
  return details;
}

function setup(overrides: Partial<CardEventContext> = {}) {
  const queryClient = freshClient();
  seedSection(queryClient, 9, [[1, 2], [3]]);
  seedSection(queryClient, 10, [[4]]);
  const context: CardEventContext = {
    queryClient,
    userId: 7,
    environmentId: ENVIRONMENT,
    seesRestricted: false,
    ...overrides,
  };
  const handlers = cardEventHandlers(context);
  const send = (name: string, payload: unknown) => {
    const handler = handlerForEvent(handlers, name);
    if (!handler) throw new Error(`no handler for ${name}`);
    handler(payload);
  };
  return { queryClient, send };
}

const created = (id: number, top: boolean, extra: Record<string, unknown> = {}) => ({
  environment_id: ENVIRONMENT,
  pipeline_id: 9,
  top,
  card: pivot(id, 9, extra),
});

describe('remote creation', () => {
  it.each([
    { name: 'top lands at index 0 of the first page', top: true, pages: [[5, 1, 2], [3]] },
    {
      name: 'otherwise at the end',
      top: false,
      pages: [
        [1, 2],
        [3, 5],
      ],
    },
  ])('$name, the total one higher, announced once', ({ top, pages }) => {
    const { queryClient, send } = setup();
    const announced = heard(CARD_CREATED_REMOTE_EVENT);
    send('card.created', created(5, top));
    send('.card.created', created(5, top));
    expect(sectionState(queryClient, 9)).toEqual({ pages, totals: [4, 4] });
    expect(announced).toHaveLength(1);
    expect(announced[0]).toMatchObject({ pipeline_id: 9, position: top ? 0 : null });
  });

  it.each([
    { name: 'without a section', payload: { ...created(5, true), pipeline_id: null } },
    { name: 'of a child item', payload: created(5, true, { parent_card_id: 1 }) },
    {
      name: 'hidden from the user',
      payload: { ...created(5, true), visibility: { restricted: true, allowed_user_ids: [8] } },
    },
  ])('inserts nothing $name', ({ payload }) => {
    const { queryClient, send } = setup();
    send('card.created', payload);
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], [3]], totals: [3, 3] });
  });

  it.each([
    { name: 'a listed user', context: { userId: 8 } },
    { name: 'a user with complete access', context: { seesRestricted: true } },
  ])('shows a restricted item to $name', ({ context }) => {
    const { queryClient, send } = setup(context);
    send('card.created', {
      ...created(5, true),
      visibility: { restricted: true, allowed_user_ids: [8] },
    });
    expect(sectionState(queryClient, 9).pages[0]).toEqual([5, 1, 2]);
  });
});

describe('remote update', () => {
  it.each([
    { name: 'a newer copy is merged', at: '2026-12-17 11:00:00', title: 'new', announced: 1 },
    {
      name: 'an older copy changes nothing',
      at: '2026-12-17 09:00:00',
      title: 'item 2',
      announced: 0,
    },
  ])('$name', ({ at, title, announced }) => {
    const { queryClient, send } = setup();
    const events = heard(CARD_UPDATED_EVENT);
    send('card.updated', {
      environment_id: ENVIRONMENT,
      pipeline_id: 9,
      card: { ...pivot(2, 9).card, title: 'new', updated_at: at },
    });
    expect(cachedCard(queryClient, 2)?.title).toBe(title);
    expect(events).toHaveLength(announced);
  });

  it('merges field by field, keeping what the payload does not carry', () => {
    const { queryClient, send } = setup();
    seedDetail(queryClient, 2, { description: 'kept', updated_at: '2026-12-17 10:00:00' });
    send('card.updated', {
      environment_id: ENVIRONMENT,
      card: { id: 2, priority: 'urgent', updated_at: '2026-12-17 12:00:00' },
    });
    const detail = queryClient.getQueryData<{ card: { description: string; priority: string } }>([
      'cardDataV2',
      uuidOf(2),
    ]);
    expect(detail?.card).toMatchObject({ description: 'kept', priority: 'Urgente' });
  });

  it('removes an item that became hidden from its section', () => {
    const { queryClient, send } = setup();
    const removed = heard(CARD_DELETED_EVENT);
    send('card.updated', {
      environment_id: ENVIRONMENT,
      pipeline_id: 9,
      card: pivot(2, 9).card,
      visibility: { restricted: true, allowed_user_ids: [] },
    });
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1], [3]], totals: [2, 2] });
    expect(removed).toEqual([{ card_id: 2, pipeline_id: 9 }]);
  });
});

describe('remote move and deletion', () => {
  it.each([
    {
      name: 'to another section at a position',
      payload: { card_id: 2, from: { pipeline_id: 9 }, to: { pipeline_id: 10, position: 0 } },
      nine: { pages: [[1], [3]], totals: [2, 2] },
      ten: { pages: [[2, 4]], totals: [2] },
    },
    {
      name: 'in the older form, to the end',
      payload: { card_id: 2, old_pipeline_id: 9, new_pipeline_id: 10 },
      nine: { pages: [[1], [3]], totals: [2, 2] },
      ten: { pages: [[4, 2]], totals: [2] },
    },
    {
      name: 'within its section',
      payload: { card_id: 3, from: { pipeline_id: 9 }, to: { pipeline_id: 9, position: 0 } },
      nine: { pages: [[3, 1, 2], []], totals: [3, 3] },
      ten: { pages: [[4]], totals: [1] },
    },
  ])('moves $name', ({ payload, nine, ten }) => {
    const { queryClient, send } = setup();
    const moved = heard(CARD_MOVED_REMOTE_EVENT);
    send('card.moved', { environment_id: ENVIRONMENT, ...payload });
    expect(sectionState(queryClient, 9)).toEqual(nine);
    expect(sectionState(queryClient, 10)).toEqual(ten);
    expect(moved).toHaveLength(1);
  });

  it('deletes from the section, the total never below 0, and leaves child deletions to the parent', () => {
    const { queryClient, send } = setup();
    seedSection(queryClient, 10, [[4]], 0);
    send('card.deleted', { environment_id: ENVIRONMENT, pipeline_id: 10, card_id: 4 });
    expect(sectionState(queryClient, 10)).toEqual({ pages: [[]], totals: [0] });
    send('card.deleted', {
      environment_id: ENVIRONMENT,
      pipeline_id: 9,
      card_id: 1,
      parent_card_id: 3,
    });
    expect(sectionState(queryClient, 9).pages).toEqual([[1, 2], [3]]);
  });

  it('an id-only deletion removes the item from every section', () => {
    const { queryClient, send } = setup();
    send('.card.deleted', { card_id: 3 });
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], []], totals: [2, 2] });
  });
});

describe('other item events', () => {
  it('stores the WhatsApp state and reloads the messages for the states that need it', () => {
    const { queryClient, send } = setup();
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
    send('card.whatsapp.status', { card_id: 5, status: 'invalid' });
    expect(queryClient.getQueryData(cardWpStatusKey(5))).toBe('invalid');
    expect(invalidate).not.toHaveBeenCalledWith({ queryKey: ['whatsapp', 'card-messages', 5] });
    send('.card.whatsapp.status', { card_id: 5, status: 'valid' });
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ['whatsapp', 'card-messages', 5] });
  });

  it('passes batch updates on as a window event', () => {
    const { send } = setup();
    const batches = heard(CARDS_BATCH_UPDATED_EVENT);
    send('.cards.batch-updated', { environment_id: ENVIRONMENT, action: 'priority' });
    expect(batches).toEqual([{ environment_id: ENVIRONMENT, action: 'priority' }]);
  });
});
