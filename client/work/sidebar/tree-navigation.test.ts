import { describe, expect, it } from 'vitest';
import { environment, folder } from './sidebar-fixtures';
import { orderSidebar } from './sidebar-order';
import { treeKeyAction, visibleRows } from './tree-navigation';

// Alpha (open: Beta (closed, with Gamma), Delta), Empty, then Echo at the root.
const tree = orderSidebar({
  folders: [
    folder(
      1,
      [environment(10, 'Delta')],
      [folder(2, [environment(20, 'Gamma')], [], 'Beta')],
      'Alpha',
    ),
    folder(3, [], [], 'Empty'),
  ],
  environments: [environment(30, 'Echo')],
  sidebar_style: {},
});
const rows = visibleRows(tree, (id) => id === 1);

describe('the rows of the sidebar tree', () => {
  it('lists open folders with their contents, levels and set positions', () => {
    expect(
      rows.map((row) => [row.label, row.level, row.position, row.setSize, row.expanded]),
    ).toEqual([
      ['Alpha', 0, 1, 3, true],
      ['Beta', 1, 1, 2, false],
      ['Delta', 1, 2, 2, false],
      ['Empty', 0, 2, 3, false],
      ['Echo', 0, 3, 3, false],
    ]);
    expect(rows.find((row) => row.label === 'Empty')?.expandable).toBe(false);
  });
});

describe('tree keys', () => {
  it.each([
    ['down moves to the next row', 'folder_1', 'ArrowDown', { kind: 'focus', key: 'folder_2' }],
    ['down stops at the last row', 'ambiente_30', 'ArrowDown', null],
    ['up moves to the previous row', 'folder_3', 'ArrowUp', { kind: 'focus', key: 'ambiente_10' }],
    ['up stops at the first row', 'folder_1', 'ArrowUp', null],
    ['Home goes to the first row', 'ambiente_30', 'Home', { kind: 'focus', key: 'folder_1' }],
    ['End goes to the last row', 'folder_1', 'End', { kind: 'focus', key: 'ambiente_30' }],
    ['right opens a closed folder', 'folder_2', 'ArrowRight', { kind: 'expand', key: 'folder_2' }],
    ['right enters an open folder', 'folder_1', 'ArrowRight', { kind: 'focus', key: 'folder_2' }],
    ['right does nothing on an environment', 'ambiente_10', 'ArrowRight', null],
    ['right does nothing on an empty folder', 'folder_3', 'ArrowRight', null],
    ['left closes an open folder', 'folder_1', 'ArrowLeft', { kind: 'collapse', key: 'folder_1' }],
    ['left goes to the parent', 'ambiente_10', 'ArrowLeft', { kind: 'focus', key: 'folder_1' }],
    ['left does nothing at the root', 'ambiente_30', 'ArrowLeft', null],
    ['Enter activates', 'ambiente_10', 'Enter', { kind: 'activate', key: 'ambiente_10' }],
    [
      'a letter goes to the next row starting with it',
      'folder_1',
      'e',
      { kind: 'focus', key: 'folder_3' },
    ],
    ['letters wrap around', 'ambiente_30', 'a', { kind: 'focus', key: 'folder_1' }],
    ['other keys do nothing', 'folder_1', 'Tab', null],
    ['an unknown row does nothing', 'folder_9', 'ArrowDown', null],
  ] as const)('%s', (_case, current, key, action) => {
    expect(treeKeyAction(rows, current, key)).toEqual(action);
  });
});
