import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { purgeCompanyData, survivesCompanyChange } from './cache-purge';
import {
  initialSelection,
  ReportThrottle,
  suggestionOfRefusal,
  targetAfterAccessLoss,
} from './company-access';
import type { Company } from './enterprise-types';

const A = 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa';
const B = 'bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb';
const suggested: Company = { id: 2, uuid: B };

describe('where a user who lost access goes', () => {
  it.each([
    [`/c/${A}/chat/4/messages`, suggested, `/c/${B}/chat/4/messages`],
    [`/c/${A}`, suggested, `/c/${B}`],
    ['/verify-email', suggested, `/c/${B}`],
    [`/c/${A}/notes`, null, '/onboarding'],
  ])('from %s', (path, company, target) => {
    expect(targetAfterAccessLoss(path, company)).toBe(target);
  });

  it('reads the suggestion of a 403 answer', () => {
    const refusal = {
      status: 403,
      message: 'x',
      body: { data: { suggested_enterprise: suggested } },
    };
    expect(suggestionOfRefusal(refusal)).toEqual(suggested);
    expect(suggestionOfRefusal({ status: 403, message: 'x', body: { data: null } })).toBeNull();
    expect(
      suggestionOfRefusal({
        status: 403,
        message: 'x',
        body: { data: { suggested_enterprise: {} } },
      }),
    ).toBeNull();
  });
});

describe('last-company reports', () => {
  it('of one company within five seconds go once', () => {
    const throttle = new ReportThrottle();
    expect(throttle.take(A, 10_000)).toBe(true);
    expect(throttle.take(A, 13_000)).toBe(false);
    expect(throttle.take(B, 13_000)).toBe(true);
    expect(throttle.take(A, 15_000)).toBe(true);
  });
});

describe('the selection a page starts with', () => {
  const stored: Company = { id: 1, uuid: A };
  it.each([
    ['no company in the address keeps the stored one', '/', stored, stored, false],
    ['the same company keeps it', `/c/${A}/notes`, stored, stored, false],
    ['another company starts empty and loading', `/c/${B}`, stored, null, true],
    ['a company without a stored one is loaded', `/c/${B}`, null, null, true],
    ['nothing stored and no company', '/login', null, null, false],
  ])('%s', (_case, path, from, enterprise, loading) => {
    expect(initialSelection(path, from)).toEqual({ enterprise, loading });
  });
});

describe('switching companies', () => {
  it('drops every cached answer but the company list, the user and the language', () => {
    const client = new QueryClient();
    const keys = [
      ['enterprises', '7'],
      ['user', '7'],
      ['lang'],
      ['role', '1'],
      ['folders', '1'],
      ['theme'],
      ['notes', 'x'],
      [42],
    ];
    for (const key of keys) client.setQueryData(key, 'value');
    purgeCompanyData(client);
    const left = client
      .getQueryCache()
      .getAll()
      .map((query) => query.queryKey);
    expect(left).toEqual([['enterprises', '7'], ['user', '7'], ['lang']]);
    expect(survivesCompanyChange(['enterprises-infinite'])).toBe(true);
  });
});
