import type { Query, QueryCache, QueryKey } from '@tanstack/react-query';

/** Cache entries that hold work items, by the first element of their key. */
export const ITEM_INDEX_KINDS = [
  'environment-board',
  'pipeline-cards-by-column',
  'pipelines-cards',
  'cardDataV2',
] as const;

export type ItemIndexKind = (typeof ITEM_INDEX_KINDS)[number];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function asArray(value: unknown): readonly unknown[] | undefined {
  return Array.isArray(value) ? value : undefined;
}

function textId(value: unknown): string | undefined {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** An item's id: its `card_id`, else its `id`, else its `card.id`. */
export function itemIdOf(item: unknown): string | undefined {
  if (!isRecord(item)) return undefined;
  return (
    textId(item.card_id) ??
    textId(item.id) ??
    (isRecord(item.card) ? textId(item.card.id) : undefined)
  );
}

function boardItems(data: unknown): unknown[] {
  const columns =
    (isRecord(data) ? (asArray(data.pipelines) ?? asArray(data.columns)) : undefined) ??
    asArray(data) ??
    [];
  return columns.flatMap((column) => {
    if (!isRecord(column)) return [];
    const cards = column.cards;
    return [...((isRecord(cards) ? asArray(cards.data) : undefined) ?? asArray(cards) ?? [])];
  });
}

function pagedItems(data: unknown): unknown[] {
  const pages = isRecord(data) ? (asArray(data.pages) ?? []) : [];
  return pages.flatMap((page) =>
    isRecord(page) ? [...(asArray(page.cards) ?? asArray(page.data) ?? [])] : [],
  );
}

export function kindOf(queryKey: QueryKey): ItemIndexKind | undefined {
  const head = queryKey[0];
  return ITEM_INDEX_KINDS.find((kind) => kind === head);
}

/** The ids of the items an entry of the given kind holds. */
export function itemIdsOf(kind: ItemIndexKind, data: unknown): Set<string> {
  if (kind === 'cardDataV2') {
    const id = isRecord(data) && isRecord(data.card) ? textId(data.card.id) : undefined;
    return new Set(id === undefined ? [] : [id]);
  }
  const items = kind === 'environment-board' ? boardItems(data) : pagedItems(data);
  const ids = new Set<string>();
  for (const item of items) {
    const id = itemIdOf(item);
    if (id !== undefined) ids.add(id);
  }
  return ids;
}

interface IndexedEntry {
  readonly kind: ItemIndexKind;
  readonly queryKey: QueryKey;
  readonly itemIds: ReadonlySet<string>;
}

/**
 * Which cached entries hold a given item, so that a change to one item is patched into exactly
 * those entries. Built once from the cache, then kept up to date on every write and removal.
 */
export class ItemIndex {
  private readonly entries = new Map<string, IndexedEntry>();
  private readonly byItem = new Map<string, Set<string>>();

  constructor(private readonly cache: QueryCache) {}

  /** Indexes what the cache holds and follows its changes; returns the unsubscribe. */
  start(): () => void {
    for (const query of this.cache.getAll()) this.index(query);
    return this.cache.subscribe((event) => {
      if (event.type === 'removed') this.drop(event.query.queryHash);
      else if (event.type === 'added' || event.type === 'updated') {
        this.index(event.query as Query);
      }
    });
  }

  /** The keys of cached entries of `kind` that hold the item. */
  entriesFor(itemId: string | number, kind: ItemIndexKind): QueryKey[] {
    const hashes = this.byItem.get(String(itemId));
    if (!hashes) return [];
    const keys: QueryKey[] = [];
    for (const hash of hashes) {
      const entry = this.entries.get(hash);
      if (entry?.kind === kind) keys.push(entry.queryKey);
    }
    return keys;
  }

  private index(query: Query): void {
    const kind = kindOf(query.queryKey);
    if (!kind) return;
    this.drop(query.queryHash);
    const itemIds = itemIdsOf(kind, query.state.data);
    this.entries.set(query.queryHash, { kind, queryKey: query.queryKey, itemIds });
    for (const id of itemIds) {
      let hashes = this.byItem.get(id);
      if (!hashes) {
        hashes = new Set();
        this.byItem.set(id, hashes);
      }
      hashes.add(query.queryHash);
    }
  }

  private drop(hash: string): void {
    const entry = this.entries.get(hash);
    if (!entry) return;
    this.entries.delete(hash);
    for (const id of entry.itemIds) {
      const hashes = this.byItem.get(id);
      hashes?.delete(hash);
      if (hashes?.size === 0) this.byItem.delete(id);
    }
  }
}
