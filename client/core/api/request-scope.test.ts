import { describe, expect, it } from 'vitest';
import {
  isScopeHeaderException,
  isUuid,
  readStoredUuid,
  resolveRequestPath,
  resolveScopeFromPath,
} from './request-scope';

const BASE = 'http://127.0.0.1:8787/api';
const COMPANY = '3f1c2a9e-5b7d-4c3e-9a1b-2c3d4e5f6a7b';

describe('resolveRequestPath', () => {
  it.each([
    ['auth', '/auth'],
    ['/auth', '/auth'],
    ['/auth/me', '/auth/me'],
    ['user-language?x=1', '/user-language'],
    ['enterprise/accept-invite-by-uuid/', '/enterprise/accept-invite-by-uuid/'],
    ['http://127.0.0.1:8787/api/users/last-enterprise', '/users/last-enterprise'],
    ['https://elsewhere.example/other/path', '/other/path'],
    ['', ''],
  ])('%j resolves to %j', (url, expected) => {
    expect(resolveRequestPath(url, BASE)).toBe(expected);
  });

  it('falls back to the url before its query when resolution fails', () => {
    expect(resolveRequestPath('/auth?x=1', 'not a url')).toBe('/auth');
  });
});

describe('isScopeHeaderException', () => {
  it.each([
    ['/auth', true],
    ['auth', true],
    ['/auth/authenticated', true],
    ['/user', true],
    ['/user-language', true],
    ['/users/last-enterprise', true],
    ['/users/verify-currents', true],
    ['/enterprise/enjoy-by-mail/abc', true],
    ['/v2/enterprise/enjoy-by-mail/abc', true],
    ['enterprise/accept-invite-by-uuid', true],
    ['enterprise/accept-invite-by-uuid/', true],
    // With the invitation's uuid after it the path is no exception: the caller passes empty headers.
    [`enterprise/accept-invite-by-uuid/${COMPANY}`, false],
    ['/enterprise/enjoy-by-mail/abc/more', false],
    ['/enterprise/enjoy-by-mail/', false],
    ['/auth/me', false],
    ['/user/email', false],
    ['/user-theme', false],
  ])('%j → %s', (url, expected) => {
    expect(isScopeHeaderException(url, BASE)).toBe(expected);
  });
});

describe('isUuid', () => {
  it.each([
    [COMPANY, true],
    [COMPANY.toUpperCase(), true],
    ['3f1c2a9e-5b7d-6c3e-9a1b-2c3d4e5f6a7b', false], // version 6
    ['3f1c2a9e-5b7d-4c3e-7a1b-2c3d4e5f6a7b', false], // variant 7
    ['42', false],
    ['', false],
  ])('%j → %s', (value, expected) => {
    expect(isUuid(value)).toBe(expected);
  });
});

describe('resolveScopeFromPath', () => {
  const stored = { enterpriseUuid: () => 'stored-company', environmentUuid: () => 'stored-env' };
  const nothingStored = { enterpriseUuid: () => null, environmentUuid: () => null };

  it.each([
    {
      name: 'company and environment from the path',
      path: `/c/${COMPANY}/e/env-1/k`,
      expected: { enterpriseUuid: COMPANY, environmentUuid: 'env-1' },
    },
    {
      name: 'a non-UUID company segment falls back to the stored company; the environment is kept',
      path: '/c/not-a-uuid/e/abc',
      expected: { enterpriseUuid: 'stored-company', environmentUuid: 'abc' },
    },
    {
      name: 'no environment segment uses the stored environment',
      path: `/c/${COMPANY}/chat`,
      expected: { enterpriseUuid: COMPANY, environmentUuid: 'stored-env' },
    },
    {
      name: 'the c segment after a prefix',
      path: `/app/c/${COMPANY}/e/x%20y`,
      expected: { enterpriseUuid: COMPANY, environmentUuid: 'x y' },
    },
    {
      name: 'an undecodable segment is kept raw',
      path: `/c/${COMPANY}/e/%E0%A4%A`,
      expected: { enterpriseUuid: COMPANY, environmentUuid: '%E0%A4%A' },
    },
    {
      name: 'no scope in the path: storage',
      path: '/login',
      expected: { enterpriseUuid: 'stored-company', environmentUuid: 'stored-env' },
    },
    {
      name: 'a segment merely ending in c is not the company segment',
      path: `/abc/${COMPANY}`,
      expected: { enterpriseUuid: 'stored-company', environmentUuid: 'stored-env' },
    },
  ])('$name', ({ path, expected }) => {
    expect(resolveScopeFromPath(path, stored)).toEqual(expected);
  });

  it('sends nothing when neither the path nor storage names a scope', () => {
    expect(resolveScopeFromPath('/c/nope', nothingStored)).toEqual({
      enterpriseUuid: null,
      environmentUuid: null,
    });
  });
});

describe('readStoredUuid', () => {
  const storageWith = (value: string | null) => ({ getItem: () => value });
  it.each([
    ['{"uuid":"abc","name":"Acme"}', 'abc'],
    ['{"uuid":12}', '12'],
    ['{"name":"no uuid"}', null],
    ['not json', null],
    ['null', null],
    [null, null],
  ])('%j → %j', (raw, expected) => {
    expect(readStoredUuid(storageWith(raw), 'selectedEnterprise')).toBe(expected);
  });
});
