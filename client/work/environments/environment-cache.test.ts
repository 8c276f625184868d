import { describe, expect, it } from 'vitest';
import { asSidebarAnswer, type Folder, type SidebarAnswer } from '../folders/folder-types';
import { patchEnvironmentList, patchSidebarEnvironment } from './environment-cache';

const env = (id: number, folderId: number | null) => ({
  id,
  uuid: `u${String(id)}`,
  name: `E${String(id)}`,
  folder_id: folderId,
  permission: 'public',
});

// Root: E1; folder 10 holds E2 and sub-folder 11 with E3; folder 20 is empty; E3 is a favourite.
const sidebar: SidebarAnswer = asSidebarAnswer({
  folders: [
    {
      id: 10,
      name: 'Ten',
      environments: [env(2, 10)],
      children: [{ id: 11, name: 'Eleven', parent_id: 10, environments: [env(3, 11)] }],
    },
    { id: 20, name: 'Twenty', environments: [] },
  ],
  environments: [env(1, null)],
  favorite_environments: [env(3, 11)],
});

/** Where each environment is listed: "root", "fav" or a folder id, with its name. */
function placements(answer: SidebarAnswer): string[] {
  const out: string[] = answer.environments.map((e) => `root:${e.name}`);
  const walk = (folders: readonly Folder[]) => {
    for (const folder of folders) {
      out.push(...folder.environments.map((e) => `${String(folder.id)}:${e.name}`));
      walk(folder.children);
    }
  };
  walk(answer.folders);
  out.push(...answer.favorite_environments.map((e) => `fav:${e.name}`));
  return out.sort();
}

describe('an environment changed in the cached sidebar', () => {
  it.each([
    {
      what: 'renamed in a sub-folder and among favourites',
      id: 3,
      patch: { name: 'New' },
      listed: ['10:E2', '11:New', 'fav:New', 'root:E1'],
    },
    {
      what: 'moved from the root into a folder',
      id: 1,
      patch: { folder_id: 20 },
      listed: ['10:E2', '11:E3', '20:E1', 'fav:E3'],
    },
    {
      what: 'moved from a sub-folder to the root and renamed',
      id: 3,
      patch: { folder_id: null, name: 'Out' },
      listed: ['10:E2', 'fav:Out', 'root:E1', 'root:Out'],
    },
    {
      what: 'kept in its folder when the folder is sent unchanged',
      id: 2,
      patch: { folder_id: 10, color: '#000000' },
      listed: ['10:E2', '11:E3', 'fav:E3', 'root:E1'],
    },
    {
      what: 'unknown: nothing changes',
      id: 99,
      patch: { name: 'Ghost' },
      listed: ['10:E2', '11:E3', 'fav:E3', 'root:E1'],
    },
  ])('$what', ({ id, patch, listed }) => {
    const next = patchSidebarEnvironment(sidebar, id, patch);
    expect(placements(next)).toEqual(listed);
    expect(placements(sidebar)).toEqual(['10:E2', '11:E3', 'fav:E3', 'root:E1']);
  });

  it('moves the record with its new fields', () => {
    const next = patchSidebarEnvironment(sidebar, 1, { folder_id: 20, photo: '🚀', color: '' });
    const moved = next.folders[1]?.environments[0];
    expect(moved).toMatchObject({ id: 1, folder_id: 20, photo: '🚀', color: '' });
  });
});

describe('an environment changed in a cached list', () => {
  it.each([
    {
      what: 'a bare list',
      cached: [env(1, null), env(2, 10)],
      expected: [{ ...env(1, null), name: 'N' }, env(2, 10)],
    },
    {
      what: 'a list under environments',
      cached: { environments: [env(1, null)], total: 1 },
      expected: { environments: [{ ...env(1, null), name: 'N' }], total: 1 },
    },
    { what: 'nothing cached', cached: undefined, expected: undefined },
  ])('$what', ({ cached, expected }) => {
    expect(patchEnvironmentList(cached, 1, { name: 'N' })).toEqual(expected);
  });
});
