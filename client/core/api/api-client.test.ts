import { AxiosError, AxiosHeaders, type InternalAxiosRequestConfig } from 'axios';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { reportCacheFailure } from '../cache/query-client';
import { ApiClient, EXPIRED_SESSION_MESSAGE, type ApiRequestOptions } from './api-client';
import { configureErrorReporter } from './error-reporter';

const COMPANY = '3f1c2a9e-5b7d-4c3e-9a1b-2c3d4e5f6a7b';
const STORED_COMPANY = '9a8b7c6d-1e2f-4a3b-8c4d-5e6f7a8b9c0d';

interface Setup {
  readonly token?: string | null;
  readonly storedCompany?: string | null;
  readonly storedEnvironment?: string | null;
  readonly path?: string;
  readonly socketId?: string | null;
  readonly skipScopeHeaders?: boolean;
}

type Outcome = { readonly status: number; readonly data?: unknown } | { readonly network: true };

function makeClient(setup: Setup, outcome: Outcome = { status: 200 }) {
  const local = new Map<string, string>();
  if (setup.token) local.set('token', setup.token);
  const session = new Map<string, string>();
  if (setup.storedCompany) {
    session.set('selectedEnterprise', JSON.stringify({ uuid: setup.storedCompany }));
  }
  if (setup.storedEnvironment) {
    session.set('selectedEnvironment', JSON.stringify({ uuid: setup.storedEnvironment }));
  }
  const notifyExpiredSession = vi.fn();
  const logout = vi.fn();
  const client = new ApiClient({
    baseURL: 'http://127.0.0.1:8787/api',
    ...(setup.skipScopeHeaders !== undefined ? { skipScopeHeaders: setup.skipScopeHeaders } : {}),
    environment: {
      localStorage: { getItem: (key) => local.get(key) ?? null },
      sessionStorage: { getItem: (key) => session.get(key) ?? null },
      currentPath: () => setup.path ?? '/',
      socketId: () => setup.socketId ?? null,
      notifyExpiredSession,
    },
  });
  client.setLogoutHandler(logout);
  const sent: InternalAxiosRequestConfig[] = [];
  client.api.defaults.adapter = (config) => {
    sent.push(config);
    if ('network' in outcome) {
      return Promise.reject(new AxiosError('Network Error', 'ERR_NETWORK', config));
    }
    const response = {
      data: outcome.data ?? {},
      status: outcome.status,
      statusText: String(outcome.status),
      headers: {},
      config,
    };
    if (outcome.status >= 400) {
      return Promise.reject(new AxiosError('failed', 'ERR_BAD_REQUEST', config, null, response));
    }
    return Promise.resolve(response);
  };
  return { client, sent, notifyExpiredSession, logout };
}

function headersOf(config: InternalAxiosRequestConfig | undefined): Record<string, unknown> {
  return AxiosHeaders.from(config?.headers ?? {}).toJSON();
}

describe('request interceptor', () => {
  interface Case {
    readonly name: string;
    readonly setup: Setup;
    readonly url: string;
    readonly options?: ApiRequestOptions;
    readonly expected: Record<string, string | undefined>;
  }

  const cases: Case[] = [
    {
      name: 'token, company and environment from the address',
      setup: { token: 't1', path: `/c/${COMPANY}/e/env-9/k` },
      url: '/card/1',
      expected: {
        Authorization: 'Bearer t1',
        'X-Enterprise-Id': COMPANY,
        'X-Environment-Id': 'env-9',
      },
    },
    {
      name: 'non-UUID company segment: stored company, environment segment as it is',
      setup: { token: 't1', path: '/c/acme/e/abc', storedCompany: STORED_COMPANY },
      url: '/card/1',
      expected: { 'X-Enterprise-Id': STORED_COMPANY, 'X-Environment-Id': 'abc' },
    },
    {
      name: 'no token and no Authorization: no scope headers',
      setup: { storedCompany: STORED_COMPANY, storedEnvironment: 'env' },
      url: '/card/1',
      expected: {
        Authorization: undefined,
        'X-Enterprise-Id': undefined,
        'X-Environment-Id': undefined,
      },
    },
    {
      name: 'a caller-set Authorization makes the request authenticated and wins',
      setup: { token: 'stored', storedCompany: STORED_COMPANY },
      url: '/card/1',
      options: { headers: { Authorization: 'Bearer caller' } },
      expected: { Authorization: 'Bearer caller', 'X-Enterprise-Id': STORED_COMPANY },
    },
    {
      name: 'an exception path carries no scope headers',
      setup: { token: 't1', path: `/c/${COMPANY}/e/env` },
      url: '/auth',
      expected: {
        Authorization: 'Bearer t1',
        'X-Enterprise-Id': undefined,
        'X-Environment-Id': undefined,
      },
    },
    {
      name: 'accept-invite-by-uuid/ without a leading slash is an exception',
      setup: { token: 't1', path: `/c/${COMPANY}/e/env` },
      url: 'enterprise/accept-invite-by-uuid/',
      expected: { 'X-Enterprise-Id': undefined, 'X-Environment-Id': undefined },
    },
    {
      name: 'with the invitation uuid the caller passes both headers empty, and they stay empty',
      setup: { token: 't1', path: `/c/${COMPANY}/e/env`, storedCompany: STORED_COMPANY },
      url: `enterprise/accept-invite-by-uuid/${COMPANY}`,
      options: { headers: { 'X-Enterprise-Id': '', 'X-Environment-Id': '' } },
      expected: { 'X-Enterprise-Id': '', 'X-Environment-Id': '' },
    },
    {
      name: 'an empty caller-set company header is sent empty; the stored company is not added',
      setup: { token: 't1', storedCompany: STORED_COMPANY, storedEnvironment: 'env-1' },
      url: '/card/1',
      options: { headers: { 'X-Enterprise-Id': '' } },
      expected: { 'X-Enterprise-Id': '', 'X-Environment-Id': 'env-1' },
    },
    {
      name: 'a lower-case caller header counts as set',
      setup: { token: 't1', storedCompany: STORED_COMPANY },
      url: '/card/1',
      options: { headers: { 'x-enterprise-id': 'probe' } },
      expected: { 'x-enterprise-id': 'probe' },
    },
    {
      name: 'skipScopeHeaders leaves the scope out',
      setup: { token: 't1', storedCompany: STORED_COMPANY, skipScopeHeaders: true },
      url: '/card/1',
      expected: { Authorization: 'Bearer t1', 'X-Enterprise-Id': undefined },
    },
    {
      name: 'the realtime socket id is added when connected',
      setup: { socketId: '123.456' },
      url: '/chat/1/messages',
      expected: { 'X-Socket-ID': '123.456' },
    },
    {
      name: 'a caller-set socket id wins',
      setup: { socketId: '123.456' },
      url: '/chat/1/messages',
      options: { headers: { 'X-Socket-ID': 'mine' } },
      expected: { 'X-Socket-ID': 'mine' },
    },
    {
      name: 'a scope that resolves to null is not sent',
      setup: { token: 't1', path: '/login' },
      url: '/card/1',
      expected: { 'X-Enterprise-Id': undefined, 'X-Environment-Id': undefined },
    },
  ];

  it.each(cases)('$name', async ({ setup, url, options, expected }) => {
    const { client, sent } = makeClient(setup);
    await client.get(url, options);
    const headers = headersOf(sent[0]);
    for (const [name, value] of Object.entries(expected)) {
      expect(headers[name], name).toBe(value);
    }
  });
});

describe('response interceptor', () => {
  afterEach(() => {
    configureErrorReporter(null);
  });

  it.each([
    {
      name: '401 with a token on a non-auth request',
      token: 't1',
      url: '/user-theme',
      signsOut: true,
    },
    { name: '401 from /auth/me', token: 't1', url: '/auth/me', signsOut: false },
    { name: '401 from sign-in', token: 't1', url: '/auth', signsOut: false },
    { name: '401 without a stored token', token: null, url: '/user-theme', signsOut: false },
  ])('$name: sign-out $signsOut', async ({ token, url, signsOut }) => {
    const { client, notifyExpiredSession, logout } = makeClient({ token }, { status: 401 });
    await expect(client.get(url)).rejects.toMatchObject({ response: { status: 401 } });
    expect(notifyExpiredSession).toHaveBeenCalledTimes(signsOut ? 1 : 0);
    if (signsOut) expect(notifyExpiredSession).toHaveBeenCalledWith(EXPIRED_SESSION_MESSAGE);
    expect(logout).toHaveBeenCalledTimes(signsOut ? 1 : 0);
  });

  it('passes other failures on with their body and no toast', async () => {
    const body = { message: 'Nope', errors: { name: ['required'] } };
    const { client, notifyExpiredSession } = makeClient(
      { token: 't1' },
      { status: 422, data: body },
    );
    await expect(client.post('/environment', {})).rejects.toMatchObject({
      response: { status: 422, data: body },
    });
    expect(notifyExpiredSession).not.toHaveBeenCalled();
  });

  it('reports a failure once with its tags and fingerprint', async () => {
    const reporter = vi.fn();
    configureErrorReporter(reporter);
    const { client } = makeClient({ token: 't1' }, { status: 503 });
    const error: unknown = await client.get('/enterprise/list').catch((e: unknown) => e);
    expect(reporter).toHaveBeenCalledTimes(1);
    expect(reporter.mock.calls[0]?.[1]).toMatchObject({
      tags: { 'http.method': 'GET', 'http.url': '/enterprise/list', 'http.status': '503' },
      fingerprint: ['ApiClient', 'GET', '/enterprise/list', '503'],
    });
    // The response cache sees the same error and does not report it again.
    reportCacheFailure(error, 'query', ['enterprises', 1]);
    expect(reporter).toHaveBeenCalledTimes(1);
  });

  it('rejects a network failure without a response, no toast, one report', async () => {
    const reporter = vi.fn();
    configureErrorReporter(reporter);
    const { client, notifyExpiredSession, logout } = makeClient({ token: 't1' }, { network: true });
    const error: unknown = await client.get('/user-theme').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AxiosError);
    expect((error as AxiosError).response).toBeUndefined();
    expect(notifyExpiredSession).not.toHaveBeenCalled();
    expect(logout).not.toHaveBeenCalled();
    expect(reporter).toHaveBeenCalledTimes(1);
    expect(reporter.mock.calls[0]?.[1]).toMatchObject({
      fingerprint: ['ApiClient', 'GET', '/user-theme', 'network-error'],
    });
  });
});
