import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { ItemIndex, ITEM_INDEX_KINDS, type ItemIndexKind } from '../../core/cache/item-index';
import { itemIndex, queryClient as pageQueryClient } from '../../core/cache/response-cache';
import { optimisticWrite } from '../optimistic-write';
import {
  findHeld,
  insertIntoBoard,
  insertIntoPages,
  isSameItem,
  mapHeldEntries,
  removeFromBoard,
  removeFromPages,
  type InsertAt,
} from './card-pages';
import { asCard, isRecord, type Card } from './card-types';

/** A change of one item: fields to merge into it, or a function of the cached item. */
export type CardPatch =
  Partial<Card> | ((card: Record<string, unknown>) => Record<string, unknown>);

/** Caches scanned by key because the item index does not cover them. */
const SCANNED_KINDS = ['allCards'] as const;

const indexes = new WeakMap<QueryClient, ItemIndex>([[pageQueryClient, itemIndex]]);

/** The item index of a response cache (the page's own, or one built for another client). */
export function itemIndexOf(queryClient: QueryClient): ItemIndex {
  let index = indexes.get(queryClient);
  if (!index) {
    index = new ItemIndex(queryClient.getQueryCache());
    index.start();
    indexes.set(queryClient, index);
  }
  return index;
}

function looksNumeric(target: string): boolean {
  return target !== '' && Number.isFinite(Number(target));
}

/** The item's id when only its uuid is given: from its detail, else from any held copy. */
function idForUuid(queryClient: QueryClient, uuid: string): string | undefined {
  const detail: unknown = queryClient.getQueryData(['cardDataV2', uuid]);
  const fromDetail = isRecord(detail) && isRecord(detail.card) ? detail.card.id : undefined;
  if (typeof fromDetail === 'number' || typeof fromDetail === 'string') return String(fromDetail);
  for (const kind of ITEM_INDEX_KINDS) {
    for (const [, data] of queryClient.getQueriesData({ queryKey: [kind] })) {
      const held = findHeld(data, uuid);
      const card = held && isRecord(held.card) ? held.card : held;
      const id = held?.card_id ?? card?.id;
      if (typeof id === 'number' || typeof id === 'string') return String(id);
    }
  }
  return undefined;
}

/** The keys of every cached entry holding the item, named by id or uuid. */
export function cardCacheKeys(queryClient: QueryClient, idOrUuid: string | number): QueryKey[] {
  const target = String(idOrUuid);
  const id = looksNumeric(target) ? target : idForUuid(queryClient, target);
  const index = itemIndexOf(queryClient);
  const keys: QueryKey[] = [];
  if (id !== undefined) {
    for (const kind of ITEM_INDEX_KINDS) keys.push(...index.entriesFor(id, kind));
  }
  if (!looksNumeric(target) && queryClient.getQueryData(['cardDataV2', target]) !== undefined) {
    keys.push(['cardDataV2', target]);
  }
  for (const kind of SCANNED_KINDS) {
    for (const query of queryClient.getQueryCache().findAll({ queryKey: [kind] })) {
      if (findHeld(query.state.data, id ?? target)) keys.push(query.queryKey);
    }
  }
  const seen = new Set<string>();
  return keys.filter((key) => {
    const text = JSON.stringify(key);
    if (seen.has(text)) return false;
    seen.add(text);
    return true;
  });
}

function applyPatch(card: Record<string, unknown>, patch: CardPatch): Record<string, unknown> {
  return typeof patch === 'function' ? patch(card) : { ...card, ...patch };
}

/** Applies the patch to the held copy: the nested `card` of a placement, else the item itself. */
function patchEntry(entry: Record<string, unknown>, patch: CardPatch): Record<string, unknown> {
  if (isRecord(entry.card)) return { ...entry, card: applyPatch(entry.card, patch) };
  return applyPatch(entry, patch);
}

/**
 * Writes a change of one item into every cache holding it (boards, section pages, details and
 * item pickers), matched by id, uuid, card_id, card.id or card.uuid. Answers the touched keys.
 */
export function patchCardEverywhere(
  queryClient: QueryClient,
  idOrUuid: string | number,
  patch: CardPatch,
): QueryKey[] {
  const keys = cardCacheKeys(queryClient, idOrUuid);
  const target = String(idOrUuid);
  for (const queryKey of keys) {
    queryClient.setQueryData(queryKey, (data: unknown) =>
      mapHeldEntries(data, (entry) =>
        isSameItem(entry, target) ? patchEntry(entry, patch) : entry,
      ),
    );
  }
  return keys;
}

/** Every cached entry of the kinds below, with its data, for a rollback. */
export type CacheSnapshot = readonly (readonly [QueryKey, unknown])[];

export function snapshotCaches(queryClient: QueryClient, keys: readonly QueryKey[]): CacheSnapshot {
  return keys.flatMap((queryKey) => queryClient.getQueriesData({ queryKey }));
}

export function restoreCaches(queryClient: QueryClient, snapshot: CacheSnapshot): void {
  for (const [queryKey, data] of snapshot) queryClient.setQueryData(queryKey, data);
}

/** The keys of every section list, board and picker of an environment (or all of them). */
export function listKeys(environmentId?: number | null): QueryKey[] {
  const scope = environmentId == null ? [] : [environmentId];
  return [
    ['environment-board', ...scope],
    ['pipeline-cards-by-column', ...scope],
    ['pipelines-cards', ...scope],
  ];
}

/**
 * Writes ahead of `request` into the item's caches and `extraKeys`: pending fetches are cancelled,
 * everything is snapshotted and restored if the request fails (the failure is rethrown).
 */
export function writeCard<T>(
  queryClient: QueryClient,
  idOrUuid: string | number,
  extraKeys: readonly QueryKey[],
  write: () => void,
  request: () => Promise<T>,
): Promise<T> {
  const keys = [...cardCacheKeys(queryClient, idOrUuid), ...extraKeys];
  return optimisticWrite(queryClient, keys, write, request);
}

function sectionOfKey(queryKey: QueryKey): { environmentId: unknown; sectionId: unknown } {
  return { environmentId: queryKey[1], sectionId: queryKey[2] };
}

function sameId(a: unknown, b: number): boolean {
  return (typeof a === 'number' || typeof a === 'string') && String(a) === String(b);
}

/**
 * Inserts a placement into a section's cached board columns and page lists (skipped where the
 * item already is), with the totals one higher.
 */
export function insertPlacement(
  queryClient: QueryClient,
  environmentId: number,
  sectionId: number,
  entry: unknown,
  at: InsertAt,
): void {
  queryClient.setQueriesData({ queryKey: ['environment-board', environmentId] }, (data: unknown) =>
    insertIntoBoard(data, sectionId, entry, at),
  );
  for (const kind of ['pipeline-cards-by-column', 'pipelines-cards'] as const) {
    queryClient.setQueriesData({ queryKey: [kind, environmentId, sectionId] }, (data: unknown) =>
      insertIntoPages(data, entry, at),
    );
  }
}

/**
 * Removes the item from the cached sections (of `sectionId` only, when given) and lowers their
 * totals; answers the number of lists it left.
 */
export function removePlacement(
  queryClient: QueryClient,
  target: string | number,
  sectionId?: number | null,
): number {
  let left = 0;
  const id = String(target);
  const keys = looksNumeric(id)
    ? (
        ['environment-board', 'pipeline-cards-by-column', 'pipelines-cards'] as ItemIndexKind[]
      ).flatMap((kind) => itemIndexOf(queryClient).entriesFor(id, kind))
    : listKeys().flatMap((queryKey) =>
        queryClient.getQueriesData({ queryKey }).map(([key]) => key),
      );
  for (const queryKey of keys) {
    const kind = queryKey[0];
    if (kind !== 'environment-board' && sectionId != null) {
      if (!sameId(sectionOfKey(queryKey).sectionId, sectionId)) continue;
    }
    const before: unknown = queryClient.getQueryData(queryKey);
    const after =
      kind === 'environment-board'
        ? removeFromBoard(before, target, sectionId)
        : removeFromPages(before, target);
    if (after !== before) {
      left += 1;
      queryClient.setQueryData(queryKey, after);
    }
  }
  return left;
}

/** The cached copy of an item, from its detail or any list holding it. */
export function cachedCard(queryClient: QueryClient, idOrUuid: string | number): Card | null {
  for (const queryKey of cardCacheKeys(queryClient, idOrUuid)) {
    const held = findHeld(queryClient.getQueryData(queryKey), idOrUuid);
    if (held) return asCard(isRecord(held.card) ? held.card : held);
  }
  return null;
}

/** The cached placement (with its section) of an item, if a list holds it. */
export function cachedPlacement(
  queryClient: QueryClient,
  idOrUuid: string | number,
): Record<string, unknown> | null {
  for (const queryKey of cardCacheKeys(queryClient, idOrUuid)) {
    if (queryKey[0] === 'cardDataV2' || queryKey[0] === 'allCards') continue;
    const held = findHeld(queryClient.getQueryData(queryKey), idOrUuid);
    if (held && isRecord(held.card)) return held;
  }
  return null;
}
