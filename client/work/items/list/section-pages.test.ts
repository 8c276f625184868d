import { describe, expect, it } from 'vitest';
import {
  insertRow,
  loadedRows,
  mapRows,
  removeRows,
  sectionTotal,
  withFirstPage,
  type ListPage,
  type ListPages,
} from './section-pages';

const page = (data: string[], total: number, current = 1): ListPage<string> => ({
  data,
  total,
  current_page: current,
  last_page: 3,
  per_page: 20,
});
const twoPages: ListPages<string> = {
  pages: [page(['a', 'b'], 9), page(['c', 'd'], 9, 2)],
  pageParams: [1, 2],
};
const shape = (data: ListPages<string>) => data.pages.map((entry) => entry.data.join(''));

describe('insertRow', () => {
  it.each([
    { index: 0, pages: ['xab', 'cd'] },
    { index: 1, pages: ['axb', 'cd'] },
    { index: 2, pages: ['ab', 'xcd'] },
    { index: 4, pages: ['ab', 'cdx'] },
    { index: 99, pages: ['ab', 'cdx'] },
    { index: -3, pages: ['xab', 'cd'] },
  ])('at $index only the page receiving it grows', ({ index, pages }) => {
    const next = insertRow(twoPages, 'x', index);
    expect(shape(next)).toEqual(pages);
    expect(next.pages.map((entry) => entry.total)).toEqual([10, 10]);
  });

  it('starts a first page in an empty cache', () => {
    const next = insertRow({ pages: [], pageParams: [] }, 'x', 5);
    expect(loadedRows(next)).toEqual(['x']);
    expect(sectionTotal(next)).toBe(1);
  });
});

describe('removeRows', () => {
  it('removes across pages and lowers the totals by the rows removed', () => {
    const next = removeRows(twoPages, (row) => row === 'b' || row === 'c');
    expect(shape(next)).toEqual(['a', 'd']);
    expect(sectionTotal(next)).toBe(7);
  });

  it('keeps the same object when nothing matches, and totals never go below zero', () => {
    expect(removeRows(twoPages, () => false)).toBe(twoPages);
    const low = { pages: [page(['a'], 0)], pageParams: [1] };
    expect(removeRows(low, () => true).pages[0]?.total).toBe(0);
  });
});

describe('page helpers', () => {
  it('replaces matching rows in place', () => {
    expect(
      shape(
        mapRows(
          twoPages,
          (row) => row === 'c',
          () => 'C',
        ),
      ),
    ).toEqual(['ab', 'Cd']);
  });

  it('puts a refreshed first page before the later ones', () => {
    const next = withFirstPage(twoPages, page(['n', 'a', 'b'], 10));
    expect(shape(next)).toEqual(['nab', 'cd']);
    expect(shape(withFirstPage(undefined, page(['n'], 1)))).toEqual(['n']);
  });

  it('reports the first page total, never fewer than the rows loaded', () => {
    expect(sectionTotal(twoPages)).toBe(9);
    expect(sectionTotal({ pages: [page(['a', 'b', 'c'], 1)], pageParams: [1] })).toBe(3);
    expect(sectionTotal(undefined)).toBe(0);
  });
});
