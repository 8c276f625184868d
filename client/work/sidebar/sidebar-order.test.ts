import { describe, expect, it } from 'vitest';
import type { SidebarStyle } from '../folders/folder-types';
import { environment, folder } from './sidebar-fixtures';
import { folderNodes, orderSidebar, rowIndent, type OrderedSidebar } from './sidebar-order';

const names = (tree: OrderedSidebar) => ({
  folders: tree.folders.map((node) => node.folder.name),
  environments: tree.environments.map((entry) => entry.name),
});

describe('the sidebar order', () => {
  const answer = (style: SidebarStyle) => ({
    folders: [folder(1, [], [], 'A'), folder(2, [], [], 'B'), folder(3, [], [], 'C')],
    environments: [environment(10, 'x'), environment(11, 'y'), environment(12, 'z')],
    sidebar_style: style,
  });

  it.each([
    ['no map keeps the service order', {}, ['A', 'B', 'C'], ['x', 'y', 'z']],
    [
      'object positions and environment numbers',
      {
        folder_1: { position: 2 },
        folder_2: { position: 0 },
        folder_3: { position: 1 },
        ambiente_10: 1,
        ambiente_11: 2,
        ambiente_12: 0,
      },
      ['B', 'C', 'A'],
      ['z', 'x', 'y'],
    ],
    [
      'a bare number is an older root position',
      { folder_1: 5, folder_2: { position: 1 }, folder_3: 0 },
      ['C', 'B', 'A'],
      ['x', 'y', 'z'],
    ],
    [
      'unplaced entries sort after every placed one',
      { folder_3: { position: 40 }, ambiente_12: 7 },
      ['C', 'A', 'B'],
      ['z', 'x', 'y'],
    ],
    [
      'an entry without a usable position counts as unplaced',
      { folder_1: { is_open: true }, folder_2: { position: 1 }, ambiente_10: 'first' },
      ['B', 'A', 'C'],
      ['x', 'y', 'z'],
    ],
  ] as const)('%s', (_case, style, folders, environments) => {
    expect(names(orderSidebar(answer(style as SidebarStyle)))).toEqual({ folders, environments });
  });

  it('orders each folder by its own sort: sub-folders, then environments', () => {
    const tree = orderSidebar({
      folders: [
        folder(
          1,
          [environment(20, 'p'), environment(21, 'q'), environment(22, 'r')],
          [folder(5, [], [], 'S5'), folder(6, [], [], 'S6')],
        ),
      ],
      environments: [],
      sidebar_style: {
        folder_1: {
          position: 0,
          sort: { folder_6: 0, folder_5: 1, ambiente_22: 0, ambiente_20: 1 },
        },
      },
    });
    const [node] = tree.folders;
    expect(node?.folders.map((child) => child.folder.name)).toEqual(['S6', 'S5']);
    expect(node?.environments.map((entry) => entry.name)).toEqual(['r', 'p', 'q']);
  });

  it('shows folders at depths 0 to 3 and leaves deeper sub-folders out', () => {
    const deepest = folder(5, [environment(50)], [], 'level 4');
    const chain = folder(
      1,
      [],
      [folder(2, [], [folder(3, [], [folder(4, [environment(40)], [deepest])])])],
    );
    const nodes = folderNodes(
      orderSidebar({ folders: [chain], environments: [], sidebar_style: {} }),
    );
    expect(nodes.map((node) => [node.folder.id, node.depth, node.parentId])).toEqual([
      [1, 0, null],
      [2, 1, 1],
      [3, 2, 2],
      [4, 3, 3],
    ]);
    // The fourth level still lists its environments.
    expect(nodes[3]?.environments.map((entry) => entry.id)).toEqual([40]);
  });

  it.each([
    [0, 16],
    [1, 34],
    [3, 70],
  ])('indents level %i by %i pixels', (level, pixels) => {
    expect(rowIndent(level)).toBe(pixels);
  });
});
