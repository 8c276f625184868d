import { isRecord } from './card-types';

/**
 * Pure edits of the shapes that hold items: paged section lists (`{pages: [{data|cards, total}]}`
 * or a single page), boards (`{pipelines|columns: [{id, cards}]}` or the column array) and details
 * (`{card}`). Entries may be placements (with `card`/`card_id`) or bare items.
 */

type Entry = Record<string, unknown>;

function textOf(value: unknown): string | undefined {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/**
 * Whether an entry is the item named by `target` (an id or a uuid). A placement is matched by
 * `card_id`, `card.id` and `card.uuid` only, since its own `id` is the placement's.
 */
export function isSameItem(entry: unknown, target: string | number): boolean {
  if (!isRecord(entry)) return false;
  const wanted = String(target);
  const card = isRecord(entry.card) ? entry.card : null;
  if (card || 'card_id' in entry) {
    return [entry.card_id, card?.id, card?.uuid].some((value) => textOf(value) === wanted);
  }
  return [entry.id, entry.uuid].some((value) => textOf(value) === wanted);
}

/** The ids an entry names its item by (for matching a placement against another copy). */
export function itemKeysOf(entry: unknown): string[] {
  if (!isRecord(entry)) return [];
  const card = isRecord(entry.card) ? entry.card : null;
  const values =
    card || 'card_id' in entry ? [entry.card_id, card?.id, card?.uuid] : [entry.id, entry.uuid];
  return values.flatMap((value) => {
    const text = textOf(value);
    return text === undefined ? [] : [text];
  });
}

export function sharesItem(a: unknown, b: unknown): boolean {
  const keys = new Set(itemKeysOf(a));
  return itemKeysOf(b).some((key) => keys.has(key));
}

/** The list inside a page and the field it is under. */
function pageList(page: unknown): { field: 'data' | 'cards'; items: unknown[] } | null {
  if (!isRecord(page)) return null;
  if (Array.isArray(page.cards)) return { field: 'cards', items: page.cards };
  if (Array.isArray(page.data)) return { field: 'data', items: page.data };
  return null;
}

/** The pages of a paged entry: `{pages: [...]}`, or the entry itself as the only page. */
function pagesOf(data: unknown): { pages: unknown[]; single: boolean } | null {
  if (isRecord(data) && Array.isArray(data.pages)) return { pages: data.pages, single: false };
  if (pageList(data)) return { pages: [data], single: true };
  return null;
}

function withPages(data: unknown, pages: unknown[], single: boolean): unknown {
  if (single) return pages[0];
  return { ...(data as Entry), pages };
}

/** Whether a mapped list differs from the original anywhere. */
function differs(next: readonly unknown[], original: readonly unknown[]): boolean {
  return next.some((value, index) => value !== original[index]);
}

function mapEntries(items: unknown[], change: (entry: Entry) => unknown): unknown[] | null {
  const next = items.map((entry) => (isRecord(entry) ? change(entry) : entry));
  return differs(next, items) ? next : null;
}

/** The columns of a board entry, and how to put changed ones back. */
function boardColumns(
  data: unknown,
): { columns: unknown[]; rebuild: (columns: unknown[]) => unknown } | null {
  if (Array.isArray(data)) return { columns: data, rebuild: (columns) => columns };
  if (!isRecord(data)) return null;
  const field = Array.isArray(data.pipelines)
    ? 'pipelines'
    : Array.isArray(data.columns)
      ? 'columns'
      : null;
  if (!field) return null;
  return {
    columns: data[field] as unknown[],
    rebuild: (columns) => ({ ...data, [field]: columns }),
  };
}

function columnItems(column: Entry): unknown[] | null {
  const cards = column.cards;
  if (Array.isArray(cards)) return cards as unknown[];
  if (isRecord(cards) && Array.isArray(cards.data)) return cards.data as unknown[];
  return null;
}

function withColumnItems(column: Entry, items: unknown[], totalDelta: number): Entry {
  const cards = column.cards;
  const bump = (total: unknown) =>
    typeof total === 'number' ? Math.max(0, total + totalDelta) : total;
  if (isRecord(cards)) {
    return { ...column, cards: { ...cards, data: items, total: bump(cards.total) } };
  }
  return { ...column, cards: items, ...('total' in column ? { total: bump(column.total) } : {}) };
}

/** Applies `change` to every entry of any holding shape; the same object when nothing changed. */
export function mapHeldEntries(data: unknown, change: (entry: Entry) => unknown): unknown {
  if (isRecord(data) && isRecord(data.card) && !Array.isArray(data.pages)) {
    const card = change(data.card);
    return card === data.card ? data : { ...data, card };
  }
  const paged = pagesOf(data);
  if (paged) {
    const pages = paged.pages.map((page) => {
      const list = pageList(page);
      const next = list ? mapEntries(list.items, change) : null;
      if (!list || !next) return page;
      return { ...(page as Entry), [list.field]: next };
    });
    return differs(pages, paged.pages) ? withPages(data, pages, paged.single) : data;
  }
  const board = boardColumns(data);
  if (board) {
    const columns = board.columns.map((column) => {
      if (!isRecord(column)) return column;
      const items = columnItems(column);
      const next = items ? mapEntries(items, change) : null;
      return next ? withColumnItems(column, next, 0) : column;
    });
    return differs(columns, board.columns) ? board.rebuild(columns) : data;
  }
  return data;
}

/** Every entry a holding shape has, in order. */
export function heldEntries(data: unknown): Entry[] {
  const found: Entry[] = [];
  mapHeldEntries(data, (entry) => {
    found.push(entry);
    return entry;
  });
  return found;
}

function cutPages(items: unknown[], sizes: number[]): unknown[][] {
  const pages: unknown[][] = [];
  let start = 0;
  sizes.forEach((size, index) => {
    const end = index === sizes.length - 1 ? items.length : start + size;
    pages.push(items.slice(start, end));
    start = end;
  });
  return pages;
}

function bumpTotal(page: Entry, delta: number): Entry {
  const total = typeof page.total === 'number' ? page.total : 0;
  return { ...page, total: Math.max(0, total + delta) };
}

/** Where to insert: an index, or the start or end of the list. */
export type InsertAt = number | 'top' | 'end';

function insertIndex(at: InsertAt, length: number): number {
  if (at === 'top') return 0;
  if (at === 'end') return length;
  return Math.min(Math.max(0, Math.trunc(at)), length);
}

/**
 * Inserts an entry into a paged list (skipped when the item is already there). The pages are cut
 * again with the same sizes, the page that received it one longer; every page's total grows by one.
 */
export function insertIntoPages(data: unknown, entry: unknown, at: InsertAt): unknown {
  const paged = pagesOf(data);
  if (!paged || paged.pages.length === 0) return data;
  const lists = paged.pages.map((page) => pageList(page)?.items ?? []);
  const items = lists.flat();
  if (items.some((held) => sharesItem(held, entry))) return data;
  const index = insertIndex(at, items.length);
  const sizes = lists.map((list) => list.length);
  let receiving = sizes.length - 1;
  let start = 0;
  for (let page = 0; page < sizes.length; page += 1) {
    const size = sizes[page] ?? 0;
    if (index < start + size) {
      receiving = page;
      break;
    }
    start += size;
  }
  sizes[receiving] = (sizes[receiving] ?? 0) + 1;
  const next = [...items.slice(0, index), entry, ...items.slice(index)];
  const cut = cutPages(next, sizes);
  const pages = paged.pages.map((page, number) => {
    const field = pageList(page)?.field ?? 'data';
    return bumpTotal({ ...(page as Entry), [field]: cut[number] ?? [] }, 1);
  });
  return withPages(data, pages, paged.single);
}

/** Removes the item from a paged list; the page that held it one shorter, totals never below 0. */
export function removeFromPages(data: unknown, target: string | number): unknown {
  const paged = pagesOf(data);
  if (!paged) return data;
  const pages = paged.pages.map((page) => {
    const list = pageList(page);
    if (!list) return page;
    const kept = list.items.filter((entry) => !isSameItem(entry, target));
    if (kept.length === list.items.length) return page;
    return { ...(page as Entry), [list.field]: kept };
  });
  if (!differs(pages, paged.pages)) return data;
  return withPages(
    data,
    pages.map((page) => (isRecord(page) ? bumpTotal(page, -1) : page)),
    paged.single,
  );
}

function sameId(a: unknown, b: number | string): boolean {
  return textOf(a) === String(b);
}

/** Inserts into one section (column) of a board; skipped when the item is already there. */
export function insertIntoBoard(
  data: unknown,
  sectionId: number,
  entry: unknown,
  at: InsertAt,
): unknown {
  const board = boardColumns(data);
  if (!board) return data;
  const columns = board.columns.map((column) => {
    if (!isRecord(column) || !sameId(column.id, sectionId)) return column;
    const items = columnItems(column) ?? [];
    if (items.some((held) => sharesItem(held, entry))) return column;
    const index = insertIndex(at, items.length);
    return withColumnItems(column, [...items.slice(0, index), entry, ...items.slice(index)], 1);
  });
  return differs(columns, board.columns) ? board.rebuild(columns) : data;
}

/** Removes the item from a board's sections (only `sectionId` when given). */
export function removeFromBoard(
  data: unknown,
  target: string | number,
  sectionId?: number | null,
): unknown {
  const board = boardColumns(data);
  if (!board) return data;
  const columns = board.columns.map((column) => {
    if (!isRecord(column)) return column;
    if (sectionId != null && !sameId(column.id, sectionId)) return column;
    const items = columnItems(column);
    if (!items) return column;
    const kept = items.filter((entry) => !isSameItem(entry, target));
    return kept.length === items.length ? column : withColumnItems(column, kept, -1);
  });
  return differs(columns, board.columns) ? board.rebuild(columns) : data;
}

/** The held entry of the item, if any (first match). */
export function findHeld(data: unknown, target: string | number): Entry | undefined {
  return heldEntries(data).find((entry) => isSameItem(entry, target));
}
