import { describe, expect, it } from 'vitest';
import { parseNavigationRecord } from '../../core/shell/navigation-record';
import { environment, folder } from './sidebar-fixtures';
import { orderSidebar } from './sidebar-order';
import { folderShowsOpen, foldersOnRoute, routeTarget, withFolderOpen } from './sidebar-route';

// Folder 1 holds folder 2, which holds environment "uuid-20"; folder 3 holds "uuid-30".
const tree = orderSidebar({
  folders: [folder(1, [], [folder(2, [environment(20)])]), folder(3, [environment(30)])],
  environments: [environment(40)],
  sidebar_style: {},
});

describe('the folders an address is inside', () => {
  it.each([
    ['/c/acme/f/2', [2, 1]],
    ['/c/acme/f/3/', [3]],
    ['/f/1', [1]],
    ['/c/acme/e/uuid-20/k', [2, 1]],
    ['/c/acme/e/uuid-30/t/5/card', [3]],
    ['/c/acme/e/uuid-40/list', []],
    ['/c/acme/f/99', []],
    ['/c/acme/f/abc', []],
    ['/c/acme/notes', []],
  ] as const)('%s', (path, folders) => {
    expect([...foldersOnRoute(tree, routeTarget(path))]).toEqual(folders);
  });
});

describe('whether a folder shows open', () => {
  const record = (open: Record<string, boolean>) =>
    parseNavigationRecord(JSON.stringify({ openFoldersById: open }));
  it.each([
    ['the map says open', { folder_1: { is_open: true } }, {}, false, true],
    ['the map says closed, even on its page', { folder_1: { is_open: false } }, {}, true, false],
    ['no map state: the local memory', { folder_1: { position: 0 } }, { 1: true }, false, true],
    ['a bare number has no state: the local memory', { folder_1: 3 }, { 1: false }, true, false],
    ['no state anywhere: open on its route', {}, {}, true, true],
    ['no state anywhere: closed elsewhere', {}, {}, false, false],
  ] as const)('%s', (_case, style, memory, onRoute, open) => {
    const routeFolders = new Set(onRoute ? [1] : []);
    expect(folderShowsOpen(1, style, record(memory), routeFolders)).toBe(open);
  });
});

describe('storing a folder open state in the map', () => {
  it.each([
    ['a new entry', {}, { folder_1: { is_open: true } }],
    [
      'an object keeps its place and sort',
      { folder_1: { position: 2, is_open: false, sort: { ambiente_4: 0 } } },
      { folder_1: { position: 2, is_open: true, sort: { ambiente_4: 0 } } },
    ],
    [
      'a bare number becomes an object',
      { folder_1: 5, ambiente_9: 1 },
      { folder_1: { position: 5, sort: {}, is_open: true }, ambiente_9: 1 },
    ],
  ] as const)('%s', (_case, style, expected) => {
    expect(withFolderOpen(style, 1, true)).toEqual(expected);
  });
});
