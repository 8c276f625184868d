import { describe, expect, it } from 'vitest';
import { asCardPivot, type CardPivot, type SectionPage } from '../card-types';
import { loadedRows, sectionTotal, withFirstPage, type ListPages } from './section-pages';

const row = (id: number): CardPivot => {
  const pivot = asCardPivot({
    id,
    card_pivot_id: id,
    card_id: id,
    card: { id, title: `t${String(id)}` },
  });
  if (!pivot) throw new Error('fixture');
  return pivot;
};
const page = (ids: number[], total: number, current = 1): SectionPage => ({
  data: ids.map(row),
  total,
  current_page: current,
  last_page: 2,
  per_page: 20,
});
const ids = (data: ListPages) => data.pages.map((entry) => entry.data.map((held) => held.id));

describe('withFirstPage', () => {
  it.each([
    {
      name: 'a new item pushes the first page; the one it pushed out shows once, in page two',
      loaded: { pages: [page([1, 2], 4), page([3, 4], 4, 2)], pageParams: [1, 2] },
      first: page([9, 1], 5),
      pages: [
        [9, 1],
        [3, 4],
      ],
    },
    {
      name: 'rows the new first page holds leave the later pages',
      loaded: { pages: [page([1, 2], 4), page([3, 4], 4, 2)], pageParams: [1, 2] },
      first: page([1, 2, 3], 4),
      pages: [[1, 2, 3], [4]],
    },
    {
      name: 'nothing loaded yet',
      loaded: undefined,
      first: page([7], 1),
      pages: [[7]],
    },
  ])('$name', ({ loaded, first, pages }) => {
    expect(ids(withFirstPage(loaded, first))).toEqual(pages);
  });
});

describe('sectionTotal', () => {
  it.each([
    { name: 'the first page total', data: { pages: [page([1], 9)], pageParams: [1] }, total: 9 },
    {
      name: 'never fewer than loaded',
      data: { pages: [page([1, 2, 3], 1)], pageParams: [1] },
      total: 3,
    },
    { name: 'nothing loaded', data: undefined, total: 0 },
  ])('$name', ({ data, total }) => {
    expect(sectionTotal(data)).toBe(total);
    expect(loadedRows(data).length).toBeLessThanOrEqual(total);
  });
});
