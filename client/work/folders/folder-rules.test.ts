import { describe, expect, it } from 'vitest';
import { folder } from '../sidebar/sidebar-fixtures';
import { findFolder, matchesSearch, moveTargets } from './folder-rules';

describe('the search box of a folder page', () => {
  it.each([
    ['Operações', 'operacoes', true],
    ['Operações', 'OPERAÇ', true],
    ['Área Comercial', 'area c', true],
    ['Vendas', '  vend ', true],
    ['Vendas', 'compras', false],
    ['Anything', '', true],
  ] as const)('%s matches "%s": %s', (name, term, matches) => {
    expect(matchesSearch(name, term)).toBe(matches);
  });
});

describe('where a folder may be moved', () => {
  // A > (B > C > D), E; F at the root.
  const tree = [
    folder(
      1,
      [],
      [folder(2, [], [folder(3, [], [folder(4, [], [], 'D')], 'C')], 'B'), folder(5, [], [], 'E')],
      'A',
    ),
    folder(6, [], [], 'F'),
  ];
  const ids = (moving: number) => moveTargets(tree, moving).map((target) => target.folder.id);

  it.each([
    ['a leaf may go anywhere shown but under the deepest level', 5, [1, 2, 3, 6]],
    ['never into itself or its descendants', 2, [1, 6]],
    ['a folder three levels deep fits nowhere', 1, []],
    ['a deep leaf, its own parent included', 4, [1, 2, 3, 5, 6]],
  ] as const)('%s', (_case, moving, expected) => {
    expect(ids(moving)).toEqual(expected);
  });

  it('names each target by its path', () => {
    expect(moveTargets(tree, 6).map((target) => [target.path, target.depth])).toEqual([
      ['A', 0],
      ['A / B', 1],
      ['A / B / C', 2],
      ['A / E', 1],
    ]);
  });

  it('finds folders at any depth', () => {
    expect(findFolder(tree, 4)?.name).toBe('D');
    expect(findFolder(tree, 99)).toBeNull();
  });
});
