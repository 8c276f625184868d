/** One page of a section's items as the service answers it. */
export interface ListPage<T> {
  readonly data: readonly T[];
  readonly total: number;
  readonly current_page: number;
  readonly last_page: number;
  readonly per_page: number;
}

/** A section's loaded pages, as the infinite query holds them. */
export interface ListPages<T> {
  readonly pages: readonly ListPage<T>[];
  readonly pageParams: readonly unknown[];
}

/** Rows per page of the section list. */
export const LIST_PER_PAGE = 20;

export function loadedRows<T>(data: ListPages<T> | undefined): T[] {
  return data ? data.pages.flatMap((page) => page.data) : [];
}

/** The section's total as the first page reports it, never below the rows loaded. */
export function sectionTotal<T>(data: ListPages<T> | undefined): number {
  if (!data || data.pages.length === 0) return 0;
  return Math.max(data.pages[0]?.total ?? 0, loadedRows(data).length);
}

function withTotal<T>(pages: readonly ListPage<T>[], delta: number): ListPage<T>[] {
  return pages.map((page) => ({ ...page, total: Math.max(0, page.total + delta) }));
}

/**
 * Inserts a row at an index of the concatenated pages (clamped to 0..length): the page holding
 * that index grows by one, the last page when the index is the end. Every page's total grows.
 */
export function insertRow<T>(data: ListPages<T>, row: T, index: number): ListPages<T> {
  if (data.pages.length === 0) {
    return {
      pages: [{ data: [row], total: 1, current_page: 1, last_page: 1, per_page: LIST_PER_PAGE }],
      pageParams: [1],
    };
  }
  const length = loadedRows(data).length;
  let rest = Math.min(Math.max(0, index), length);
  const pages = data.pages.map((page, position) => {
    const isLast = position === data.pages.length - 1;
    if (rest < 0) return page;
    if (rest < page.data.length || (isLast && rest === page.data.length)) {
      const at = rest;
      rest = -1;
      return { ...page, data: [...page.data.slice(0, at), row, ...page.data.slice(at)] };
    }
    rest -= page.data.length;
    return page;
  });
  return { ...data, pages: withTotal(pages, 1) };
}

/** Takes out every row that `matches`; each page's total drops by the rows removed. */
export function removeRows<T>(data: ListPages<T>, matches: (row: T) => boolean): ListPages<T> {
  const removed = loadedRows(data).filter(matches).length;
  if (removed === 0) return data;
  const pages = data.pages.map((page) => ({
    ...page,
    data: page.data.filter((row) => !matches(row)),
  }));
  return { ...data, pages: withTotal(pages, -removed) };
}

/** Replaces every row that `matches` with `replace(row)`, in place. */
export function mapRows<T>(
  data: ListPages<T>,
  matches: (row: T) => boolean,
  replace: (row: T) => T,
): ListPages<T> {
  return {
    ...data,
    pages: data.pages.map((page) => ({
      ...page,
      data: page.data.map((row) => (matches(row) ? replace(row) : row)),
    })),
  };
}

/** Puts a refreshed first page in place of the loaded one; later pages are kept. */
export function withFirstPage<T>(data: ListPages<T> | undefined, first: ListPage<T>): ListPages<T> {
  if (!data || data.pages.length === 0) return { pages: [first], pageParams: [1] };
  return { ...data, pages: [first, ...data.pages.slice(1)] };
}
