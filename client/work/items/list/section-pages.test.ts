import { describe, expect, it } from 'vitest';
import { asCardPivot, type CardPivot, type SectionPage } from '../card-types';
import { loadedRows, sectionTotal } from './section-pages';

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
