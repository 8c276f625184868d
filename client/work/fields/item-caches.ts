import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { ITEM_INDEX_KINDS, itemIdOf, type ItemIndex } from '../../core/cache/item-index';
import { isRecord } from '../environments/environment-types';

type ItemRecord = Record<string, unknown>;
export type ItemUpdate = (card: ItemRecord) => ItemRecord;

/** Company item lists for pickers, not indexed: found by prefix. */
const UNINDEXED_PREFIXES = [['allCards']] as const;

function mapList(list: unknown, id: string, update: ItemUpdate): unknown {
  if (!Array.isArray(list)) return list;
  const holds = (entry: unknown): entry is ItemRecord => isRecord(entry) && itemIdOf(entry) === id;
  if (!list.some(holds)) return list;
  return list.map((entry: unknown) => {
    if (!holds(entry)) return entry;
    return isRecord(entry.card) ? { ...entry, card: update(entry.card) } : update(entry);
  });
}

/** Lists may be bare or under `data` / `cards` (and `cards.data` on boards). */
function mapHolder(holder: unknown, id: string, update: ItemUpdate): unknown {
  if (Array.isArray(holder)) return mapList(holder, id, update);
  if (!isRecord(holder)) return holder;
  let next: ItemRecord = holder;
  for (const field of ['data', 'cards']) {
    const inner = holder[field];
    const mapped = isRecord(inner) ? mapHolder(inner, id, update) : mapList(inner, id, update);
    if (mapped !== inner) next = { ...next, [field]: mapped };
  }
  return next;
}

/** The cached value with the item's record (or its placement's `card`) replaced by `update`. */
export function updateItemIn(data: unknown, id: string, update: ItemUpdate): unknown {
  if (!isRecord(data)) return mapList(data, id, update);
  if (isRecord(data.card)) {
    // A detail holds the item itself; the company picker holds a page under `card`.
    if (itemIdOf(data.card) === id) return { ...data, card: update(data.card) };
    const page = mapHolder(data.card, id, update);
    return page === data.card ? data : { ...data, card: page };
  }
  let next: ItemRecord = data;
  for (const field of ['pipelines', 'columns', 'pages']) {
    const inner = data[field];
    if (!Array.isArray(inner)) continue;
    const mapped = inner.map((holder: unknown) => mapHolder(holder, id, update));
    if (mapped.some((holder, index) => holder !== inner[index]))
      next = { ...next, [field]: mapped };
  }
  return mapHolder(next, id, update);
}

/** Every cached entry that holds the item: indexed kinds through the index, the rest by prefix. */
export function itemCacheKeys(
  queryClient: QueryClient,
  index: ItemIndex,
  cardId: number,
): QueryKey[] {
  const indexed = ITEM_INDEX_KINDS.flatMap((kind) => index.entriesFor(cardId, kind));
  const unindexed = UNINDEXED_PREFIXES.flatMap((queryKey) =>
    queryClient
      .getQueriesData({ queryKey })
      .filter(([, data]) => updateItemIn(data, String(cardId), (card) => ({ ...card })) !== data)
      .map(([key]) => key),
  );
  return [...indexed, ...unindexed];
}

/** Writes one change into every cached copy of the item. */
export function updateItemEverywhere(
  queryClient: QueryClient,
  keys: readonly QueryKey[],
  cardId: number,
  update: ItemUpdate,
): void {
  for (const queryKey of keys) {
    queryClient.setQueryData(queryKey, (data: unknown) =>
      updateItemIn(data, String(cardId), update),
    );
  }
}
