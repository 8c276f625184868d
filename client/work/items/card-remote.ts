import type { QueryClient, QueryKey } from '@tanstack/react-query';
import {
  CARD_CREATED_REMOTE_EVENT,
  CARD_DELETED_EVENT,
  CARD_MOVED_REMOTE_EVENT,
  CARD_UPDATED_EVENT,
  CARDS_BATCH_UPDATED_EVENT,
  dispatchWindowEvent,
} from '../../core/events/window-events';
import type { EventHandlers } from '../../core/realtime/realtime-types';
import { cardWpStatusKey } from '../work-keys';
import {
  cachedCard,
  cachedPlacement,
  cardCacheKeys,
  insertPlacement,
  patchCardEverywhere,
  removePlacement,
} from './card-cache';
import { asCard, asCardPivot, isRecord, positiveId, type Card } from './card-types';

/** What the item event handlers need: the cache and who is looking. */
export interface CardEventContext {
  readonly queryClient: QueryClient;
  readonly userId: number | null;
  /** The environment whose channel delivers the events. */
  readonly environmentId: number | null;
  /** Whether the user holds "complete_access" there (sees restricted items). */
  readonly seesRestricted: boolean;
}

/** The fields a "card-updated" window event carries. */
const ANNOUNCED_FIELDS = [
  'title',
  'description',
  'annotation',
  'priority',
  'date',
  'due_date',
  'start_date',
  'end_date',
  'progress',
  'date_conclusion',
  'status_changed_at',
  'subtasks_count',
  'checklist_subtasks_count',
  'notes_count',
  'comments_count',
  'attachments_count',
  'inputs',
  'responsable',
  'label_cards_active',
] as const;

const INBOX: QueryKey = ['inbox'];
const RECURRING: QueryKey = ['recurrent-cards'];

function refresh(context: CardEventContext, ...keys: QueryKey[]): void {
  for (const queryKey of keys) void context.queryClient.invalidateQueries({ queryKey });
}

/** The raw item of a payload: its `card` (the nested one of a placement), else nothing. */
function rawItem(payload: Record<string, unknown>): Record<string, unknown> | null {
  const card = payload.card;
  if (!isRecord(card)) return null;
  return isRecord(card.card) ? card.card : card;
}

/** Whether the payload's `visibility` (or its item's) hides the item from this user. */
export function isHiddenFrom(context: CardEventContext, payload: Record<string, unknown>): boolean {
  const visibility = isRecord(payload.visibility)
    ? payload.visibility
    : rawItem(payload)?.visibility;
  if (!isRecord(visibility)) return false;
  const restricted =
    visibility.restricted === true || visibility.restricted === 1 || visibility.restricted === '1';
  if (!restricted || context.seesRestricted) return false;
  const allowed = Array.isArray(visibility.allowed_user_ids) ? visibility.allowed_user_ids : [];
  return !allowed.some((id) => context.userId !== null && positiveId(id) === context.userId);
}

function parseMoment(value: unknown): number {
  if (typeof value !== 'string' || value === '') return NaN;
  return Date.parse(value.includes('T') ? value : value.replace(' ', 'T'));
}

/** True when the cached copy was changed after the incoming one. */
export function isOlderThanCached(cached: unknown, incoming: unknown): boolean {
  const cachedAt = parseMoment(isRecord(cached) ? cached.updated_at : undefined);
  const incomingAt = parseMoment(isRecord(incoming) ? incoming.updated_at : undefined);
  return Number.isFinite(cachedAt) && Number.isFinite(incomingAt) && cachedAt > incomingAt;
}

/** Merges the fields the payload carries into the cached item, field by field. */
function mergeItem(
  cached: Record<string, unknown>,
  incoming: Record<string, unknown>,
): Record<string, unknown> {
  if (isOlderThanCached(cached, incoming)) return cached;
  const merged = asCard({ ...cached, ...incoming });
  return merged ? { ...merged } : cached;
}

function detailKeysOf(context: CardEventContext, id: number | string): QueryKey[] {
  return cardCacheKeys(context.queryClient, id).filter((key) => key[0] === 'cardDataV2');
}

/** A child item changed: its parent's subtask and checklist lists and detail read again. */
function refreshParent(context: CardEventContext, parentId: number, childId?: number | null) {
  refresh(
    context,
    ['subtask', parentId],
    ['checklist', parentId],
    ...detailKeysOf(context, parentId),
    ...(childId ? detailKeysOf(context, childId) : []),
  );
}

function announce(card: Card): void {
  const fields = Object.fromEntries(ANNOUNCED_FIELDS.map((field) => [field, card[field]]));
  dispatchWindowEvent(CARD_UPDATED_EVENT, { card_id: card.id, ...fields });
}

/** The event's environment: its payload's, else the channel's. */
function environmentOf(context: CardEventContext, payload: Record<string, unknown>): number | null {
  return positiveId(payload.environment_id) ?? context.environmentId;
}

/** The payload's item id. */
function itemIdOf(payload: Record<string, unknown>): number | null {
  return positiveId(payload.card_id) ?? positiveId(rawItem(payload)?.id);
}

/** Removes the item from the sections the event names (every section when it names none). */
function removeNamed(context: CardEventContext, payload: Record<string, unknown>): void {
  const id = itemIdOf(payload);
  if (id === null) return;
  const sectionId = positiveId(payload.pipeline_id);
  const left = removePlacement(context.queryClient, id, sectionId);
  if (left > 0 || sectionId !== null) {
    dispatchWindowEvent(CARD_DELETED_EVENT, { card_id: id, pipeline_id: sectionId });
  }
}

/** The placement an event brings, for the section it names. */
function placementOf(
  payload: Record<string, unknown>,
  environmentId: number | null,
  sectionId: number,
) {
  const raw = isRecord(payload.card) ? payload.card : {};
  const pivot = asCardPivot(raw);
  if (!pivot) return null;
  const own = pivot.card.card_pivots.find(
    (placement) =>
      placement.pipeline_id === sectionId || placement.environment?.id === environmentId,
  );
  const pivotId = isRecord(raw.card) ? pivot.card_pivot_id : (own?.id ?? pivot.card_pivot_id);
  return {
    ...pivot,
    id: pivotId,
    card_pivot_id: pivotId,
    pipeline_id: sectionId,
    environment_id: environmentId,
  };
}

export function onCardCreated(context: CardEventContext, data: unknown): void {
  if (!isRecord(data)) return;
  if (isHiddenFrom(context, data)) {
    removeNamed(context, data);
    return;
  }
  refresh(context, INBOX, RECURRING);
  const item = rawItem(data);
  const parentId = positiveId(item?.parent_card_id);
  if (parentId !== null) {
    refreshParent(context, parentId);
    return;
  }
  const sectionId = positiveId(data.pipeline_id);
  const environmentId = environmentOf(context, data);
  if (sectionId === null || environmentId === null) return;
  const placement = placementOf(data, environmentId, sectionId);
  if (!placement) return;
  const top = data.top === true || data.top === 1;
  const before = cachedPlacement(context.queryClient, placement.card_id);
  insertPlacement(context.queryClient, environmentId, sectionId, placement, top ? 'top' : 'end');
  if (before) return;
  dispatchWindowEvent(CARD_CREATED_REMOTE_EVENT, {
    pipeline_id: sectionId,
    position: top ? 0 : null,
    card: placement.card,
  });
}

export function onCardUpdated(context: CardEventContext, data: unknown): void {
  if (!isRecord(data)) return;
  if (isHiddenFrom(context, data)) {
    removeNamed(context, data);
    return;
  }
  refresh(context, INBOX, RECURRING);
  const item = rawItem(data);
  const id = itemIdOf(data);
  if (!item || id === null) return;
  const parentId = positiveId(item.parent_card_id);
  if (parentId !== null) {
    refreshParent(context, parentId, id);
    return;
  }
  const cached = cachedCard(context.queryClient, id);
  patchCardEverywhere(context.queryClient, id, (card) => mergeItem(card, item));
  refresh(context, ...detailKeysOf(context, id));
  if (cached && isOlderThanCached(cached, item)) return;
  const merged = asCard({ ...(cached ?? {}), ...item });
  if (merged) announce(merged);
}

export function onCardMoved(context: CardEventContext, data: unknown): void {
  if (!isRecord(data)) return;
  if (isHiddenFrom(context, data)) {
    removeNamed(context, data);
    return;
  }
  refresh(context, INBOX, RECURRING);
  const id = itemIdOf(data);
  const environmentId = environmentOf(context, data);
  const from = isRecord(data.from) ? data.from : {};
  const to = isRecord(data.to) ? data.to : {};
  const target = positiveId(to.pipeline_id ?? data.new_pipeline_id);
  if (id === null || target === null || environmentId === null) return;
  const held = cachedPlacement(context.queryClient, id);
  const origin =
    positiveId(from.pipeline_id ?? data.old_pipeline_id) ?? positiveId(held?.pipeline_id);
  const position = typeof to.position === 'number' && to.position >= 0 ? to.position : null;
  const incoming = placementOf(data, environmentId, target);
  const item = rawItem(data);
  const entry = held
    ? {
        ...held,
        pipeline_id: target,
        card: item && isRecord(held.card) ? mergeItem(held.card, item) : held.card,
      }
    : incoming;
  if (!entry) return;
  removePlacement(context.queryClient, id, origin ?? target);
  insertPlacement(context.queryClient, environmentId, target, entry, position ?? 'end');
  patchCardEverywhere(context.queryClient, id, (card) => ({ ...card, pipeline_id: target }));
  refresh(context, ...detailKeysOf(context, id));
  dispatchWindowEvent(CARD_MOVED_REMOTE_EVENT, {
    card_id: id,
    old_pipeline_id: origin,
    new_pipeline_id: target,
    position,
    card: asCard(isRecord(entry.card) ? entry.card : null),
  });
}

export function onCardDeleted(context: CardEventContext, data: unknown): void {
  if (!isRecord(data)) return;
  refresh(context, INBOX, RECURRING);
  const parentId = positiveId(data.parent_card_id);
  if (parentId !== null) {
    refreshParent(context, parentId);
    return;
  }
  removeNamed(context, data);
}

/** WhatsApp states after which the item's messages are read again. */
const RELOADING_STATES = new Set(['valid', 'first_message']);

export function onCardWhatsAppStatus(context: CardEventContext, data: unknown): void {
  if (!isRecord(data)) return;
  const id = positiveId(data.card_id);
  if (id === null || typeof data.status !== 'string') return;
  context.queryClient.setQueryData(cardWpStatusKey(id), data.status);
  if (RELOADING_STATES.has(data.status)) refresh(context, ['whatsapp', 'card-messages', id]);
}

export function onCardsBatchUpdated(context: CardEventContext, data: unknown): void {
  refresh(context, INBOX, RECURRING);
  dispatchWindowEvent(CARDS_BATCH_UPDATED_EVENT, data);
}

/** The item events of an environment channel (found with or without a leading dot). */
export function cardEventHandlers(context: CardEventContext): EventHandlers {
  return {
    'card.created': (data) => {
      onCardCreated(context, data);
    },
    'card.updated': (data) => {
      onCardUpdated(context, data);
    },
    'card.moved': (data) => {
      onCardMoved(context, data);
    },
    'card.deleted': (data) => {
      onCardDeleted(context, data);
    },
    'card.whatsapp.status': (data) => {
      onCardWhatsAppStatus(context, data);
    },
    'cards.batch-updated': (data) => {
      onCardsBatchUpdated(context, data);
    },
  };
}
