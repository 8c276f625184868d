import { describe, expect, it } from 'vitest';
import {
  environmentLink,
  isFolderOpen,
  mergeNavigationRecord,
  navigationPatchFor,
  normalisePath,
  parseNavigationRecord,
  writeNavigationRecord,
  type NavigationRecord,
} from './navigation-record';

const C = '/c/5a3c1f0e-8b2d-4c6a-9f1e-2d3b4c5d6e7f';

function record(partial: Partial<NavigationRecord> = {}): NavigationRecord {
  return {
    version: 1,
    updatedAt: '2026-01-01T00:00:00.000Z',
    lastEnvironmentViewByEnvUuid: {},
    openFoldersById: {},
    ...partial,
  };
}

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  let writes = 0;
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => {
      writes += 1;
      items.set(key, value);
    },
    writes: () => writes,
    raw: (key: string) => items.get(key),
  };
}

describe('reading a stored navigation record', () => {
  it.each([
    ['nothing stored', null, {}, {}, undefined],
    ['not JSON', '{oops', {}, {}, undefined],
    ['an array', '[1,2]', {}, {}, undefined],
    ['a number', '42', {}, {}, undefined],
    [
      'a good record',
      JSON.stringify({
        version: 1,
        updatedAt: 'x',
        lastMainRoute: `${C}/notes`,
        lastEnvironmentViewByEnvUuid: { a: 'k', b: 'list' },
        openFoldersById: { '1': true, '2': false },
      }),
      { a: 'k', b: 'list' },
      { '1': true, '2': false },
      `${C}/notes`,
    ],
    [
      'damaged entries in the maps',
      JSON.stringify({
        lastMainRoute: 7,
        lastEnvironmentViewByEnvUuid: { a: 'calendar', b: 'list', c: null },
        openFoldersById: { '1': 'yes', '2': true },
      }),
      { b: 'list' },
      { '2': true },
      undefined,
    ],
    [
      'maps that are not objects',
      JSON.stringify({ lastEnvironmentViewByEnvUuid: ['k'], openFoldersById: 'open' }),
      {},
      {},
      undefined,
    ],
  ])('%s', (_case, raw, views, folders, lastMainRoute) => {
    const read = parseNavigationRecord(raw);
    expect(read.version).toBe(1);
    expect(read.lastEnvironmentViewByEnvUuid).toEqual(views);
    expect(read.openFoldersById).toEqual(folders);
    expect(read.lastMainRoute).toBe(lastMainRoute);
  });
});

describe('writing the navigation record', () => {
  const now = new Date('2026-03-04T05:06:07.000Z');

  it('merges the maps entry by entry and stamps version and date', () => {
    const merged = mergeNavigationRecord(
      record({
        lastMainRoute: C,
        lastEnvironmentViewByEnvUuid: { a: 'k' },
        openFoldersById: { '1': true },
      }),
      { lastEnvironmentViewByEnvUuid: { b: 'list' }, openFoldersById: { '1': false } },
      now,
    );
    expect(merged).toEqual({
      version: 1,
      updatedAt: now.toISOString(),
      lastMainRoute: C,
      lastEnvironmentViewByEnvUuid: { a: 'k', b: 'list' },
      openFoldersById: { '1': false },
    });
  });

  it('writes nothing when the record already holds the values', () => {
    const storage = memoryStorage();
    expect(writeNavigationRecord(storage, 'key', { lastMainRoute: C }, now)).toBe(true);
    expect(writeNavigationRecord(storage, 'key', { lastMainRoute: C }, now)).toBe(false);
    expect(storage.writes()).toBe(1);
    expect(writeNavigationRecord(storage, 'key', { lastMainRoute: `${C}/notes` }, now)).toBe(true);
    expect(JSON.parse(storage.raw('key') ?? '')).toMatchObject({ lastMainRoute: `${C}/notes` });
  });

  it('replaces a damaged stored value by a fresh record with the patch', () => {
    const storage = memoryStorage({ key: '"just text"' });
    writeNavigationRecord(storage, 'key', { openFoldersById: { '9': true } }, now);
    expect(JSON.parse(storage.raw('key') ?? '')).toEqual({
      version: 1,
      updatedAt: now.toISOString(),
      lastEnvironmentViewByEnvUuid: {},
      openFoldersById: { '9': true },
    });
  });
});

describe('paths kept as the last main route', () => {
  it.each([
    ['/', '/'],
    ['/c/x/', '/c/x'],
    ['/c/x///', '/c/x'],
    ['/c/x/notes?tab=1#top', '/c/x/notes'],
    ['', '/'],
  ])('normalises %j to %j', (path, normalised) => {
    expect(normalisePath(path)).toBe(normalised);
  });

  it.each([
    [C, C, null],
    [`${C}/`, C, null],
    [`${C}/inbox`, `${C}/inbox`, null],
    [`${C}/notification?page=2`, `${C}/notification`, null],
    [`${C}/notes`, `${C}/notes`, null],
    [`${C}/calendar`, `${C}/calendar`, null],
    [`${C}/graphics`, `${C}/graphics`, null],
    [`${C}/f/12`, `${C}/f/12`, null],
    [`${C}/e/env1/k`, `${C}/e/env1/k`, { env1: 'k' }],
    [`${C}/e/env1/list/`, `${C}/e/env1/list`, { env1: 'list' }],
    [`${C}/e/env1/t/77/k`, `${C}/e/env1/k`, { env1: 'k' }],
    [`${C}/e/env1/t/77/card`, `${C}/e/env1/k`, { env1: 'k' }],
  ])('%s is kept as %s', (path, kept, views) => {
    const patch = navigationPatchFor(path);
    expect(patch?.lastMainRoute).toBe(kept);
    expect(patch?.lastEnvironmentViewByEnvUuid ?? null).toEqual(views);
  });

  it.each([
    '/',
    '/login',
    `${C}/chat`,
    `${C}/chat/3/messages`,
    `${C}/settings/members`,
    `${C}/my-tasks/list`,
    `${C}/e/env1/calendar`,
    `${C}/e/env1/graphics`,
    `${C}/e/env1`,
    `${C}/e/env1/t/77`,
    `${C}/f/12/extra`,
  ])('%s is not kept', (path) => {
    expect(navigationPatchFor(path)).toBeNull();
  });
});

describe('links to an environment', () => {
  it.each([
    ['its remembered view', record({ lastEnvironmentViewByEnvUuid: { env: 'list' } }), 'list'],
    ['the view of the last main route', record({ lastMainRoute: `${C}/e/other/list` }), 'list'],
    [
      'its own view over the last route',
      record({
        lastMainRoute: `${C}/e/other/list`,
        lastEnvironmentViewByEnvUuid: { env: 'k' },
      }),
      'k',
    ],
    ['the board otherwise', record({ lastMainRoute: `${C}/notes` }), 'k'],
  ])('use %s', (_case, stored, view) => {
    expect(environmentLink('comp', 'env', stored)).toBe(`/c/comp/e/env/${view}`);
  });
});

describe('folder open state', () => {
  it.each([
    ['the service style wins', { folder_3: { is_open: false } }, { '3': true }, true, false],
    ['else the record', null, { '3': false }, true, false],
    ['else open inside the folder', null, {}, true, true],
    ['else closed', { folder_3: { other: 1 } }, {}, false, false],
  ])('%s', (_case, style, folders, inside, open) => {
    expect(isFolderOpen(3, style, record({ openFoldersById: folders }), inside)).toBe(open);
  });
});
