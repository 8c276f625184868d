import { describe, expect, it } from 'vitest';
import { asFolderList } from '../../folders/folder-types';
import { filterOptions, folderTreeOptions, toggledFolder, topLevelOptions } from './folder-options';

const tree = asFolderList([
  {
    id: 1,
    name: 'Clientes',
    emoji: '📁',
    children: [
      {
        id: 2,
        name: 'Região Sul',
        parent_id: 1,
        children: [{ id: 3, name: 'Porto Alegre', parent_id: 2 }],
      },
      { id: 4, name: 'Norte', parent_id: 1 },
    ],
  },
  { id: 5, name: 'Interno' },
]);

describe('the folder picker', () => {
  it('lists the whole tree, depth first, with depths and paths', () => {
    expect(folderTreeOptions(tree).map((o) => [o.id, o.depth, o.path])).toEqual([
      [1, 0, 'Clientes'],
      [2, 1, 'Clientes / Região Sul'],
      [3, 2, 'Clientes / Região Sul / Porto Alegre'],
      [4, 1, 'Clientes / Norte'],
      [5, 0, 'Interno'],
    ]);
  });

  it('lists only the top level where asked', () => {
    expect(topLevelOptions(tree).map((o) => o.id)).toEqual([1, 5]);
  });

  it.each([
    { term: '', field: 'path' as const, ids: [1, 2, 3, 4, 5] },
    { term: '  ', field: 'name' as const, ids: [1, 2, 3, 4, 5] },
    { term: 'regiao', field: 'path' as const, ids: [2, 3] },
    { term: 'CLIENTES', field: 'path' as const, ids: [1, 2, 3, 4] },
    { term: 'clientes', field: 'name' as const, ids: [1] },
    { term: 'alegre', field: 'name' as const, ids: [3] },
    { term: 'nothing', field: 'path' as const, ids: [] },
  ])('"$term" by $field', ({ term, field, ids }) => {
    expect(filterOptions(folderTreeOptions(tree), term, field).map((o) => o.id)).toEqual(ids);
  });

  it.each([
    { current: null, picked: 4, next: 4 },
    { current: 4, picked: 5, next: 5 },
    { current: 4, picked: 4, next: null },
  ])('from $current picking $picked gives $next', ({ current, picked, next }) => {
    expect(toggledFolder(current, picked)).toBe(next);
  });
});
