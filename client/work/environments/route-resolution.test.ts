import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { environmentsKey, foldersKey } from '../work-keys';
import { COMPANY, ENV_UUID, environmentRecord, failure, OTHER_UUID } from './environment-test-kit';
import {
  cachedEnvironment,
  environmentRouteOf,
  environmentUuidInPath,
  resolveEnvironmentRoute,
  RouteNoticeMemory,
  routeFailureOf,
} from './route-resolution';

describe('the environment an address names', () => {
  it('comes with its company', () => {
    expect(environmentRouteOf(`/c/acme/e/${ENV_UUID}/list`)).toEqual({
      company: 'acme',
      environment: ENV_UUID,
    });
  });

  it.each([
    [`/c/acme/e/${ENV_UUID}/k`, ENV_UUID],
    [`/c/acme/e/${ENV_UUID}`, ENV_UUID],
    [`/c/acme/e/${ENV_UUID}/t/9/card`, ENV_UUID],
    ['/c/acme/e/a%20b/list', 'a b'],
    ['/c/acme/e/%E0%A4%A/list', '%E0%A4%A'],
    ['/c/acme', null],
    ['/c/acme/f/4', null],
    [`/e/${ENV_UUID}/k`, null],
  ])('%s → %s', (path, uuid) => {
    expect(environmentUuidInPath(path)).toBe(uuid);
  });
});

describe('why an address could not be opened', () => {
  it.each([
    [{ status: 400 }, 'invalid'],
    [{ status: 404 }, 'invalid'],
    [{ status: 422 }, 'invalid'],
    [{ status: 403 }, 'forbidden'],
    [{ status: 401 }, 'open'],
    [{ status: 500 }, 'open'],
    [{ message: 'Erro desconhecido' }, 'open'],
    [new Error('offline'), 'open'],
  ])('%o is %s', (error, failure) => {
    expect(routeFailureOf(error)).toBe(failure);
  });
});

describe('resolving an address', () => {
  const stillThere = () => true;
  it.each([
    ['applies the record', () => Promise.resolve(environmentRecord()), stillThere, 'apply'],
    ['refuses no record', () => Promise.resolve(null), stillThere, 'redirect'],
    ['drops an answer the address left', () => Promise.resolve(null), () => false, 'stale'],
    ['drops a failure the address left', () => failure(403), () => false, 'stale'],
  ])('%s', async (_case, fetch, stillInRoute, kind) => {
    expect((await resolveEnvironmentRoute(ENV_UUID, { fetch, stillInRoute })).kind).toBe(kind);
  });
});

describe('a cached copy of the environment', () => {
  const inFolder = environmentRecord({ name: 'In a sub-folder' });
  const other = environmentRecord({ id: 13, uuid: OTHER_UUID, name: 'Root' });

  it.each([
    [
      'from a sub-folder of the sidebar',
      foldersKey(COMPANY.id, 7),
      { folders: [{ folder: { children: [{ environments: [inFolder] }] } }], environments: [] },
      'In a sub-folder',
    ],
    [
      'from the favourites',
      foldersKey(COMPANY.id, 7),
      { favorite_environments: [inFolder] },
      'In a sub-folder',
    ],
    [
      'from the environment list',
      environmentsKey(COMPANY.id),
      [other, inFolder],
      'In a sub-folder',
    ],
    ['not from another company', environmentsKey(99), [inFolder], null],
    ['not when missing', environmentsKey(COMPANY.id), [other], null],
  ])('%s', (_case, key, data, name) => {
    const client = new QueryClient();
    client.setQueryData(key, data);
    expect(cachedEnvironment(client, COMPANY.id, ENV_UUID)?.name ?? null).toBe(name);
  });
});

describe('reporting a failed address', () => {
  it('reports each triple once until the address changes', () => {
    const memory = new RouteNoticeMemory();
    const steps: [string, string, 'invalid' | 'forbidden' | 'open', boolean][] = [
      ['/c/a/e/x/k', 'x', 'invalid', true],
      ['/c/a/e/x/k', 'x', 'invalid', false],
      ['/c/a/e/x/k', 'x', 'open', true],
      ['/c/a/e/y/k', 'y', 'invalid', true],
      ['/c/a', 'x', 'invalid', true],
      ['/c/a', 'x', 'invalid', false],
      ['/c/a/e/x/k', 'x', 'invalid', true],
    ];
    for (const [route, environment, failure, expected] of steps) {
      memory.observe(route);
      expect(memory.firstReport('3', environment, failure), `${route} ${failure}`).toBe(expected);
    }
  });
});
