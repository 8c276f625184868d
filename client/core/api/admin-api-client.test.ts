import { AxiosError, AxiosHeaders } from 'axios';
import { describe, expect, it, vi } from 'vitest';
import { ADMIN_TOKEN_EXPIRES_AT_KEY, ADMIN_TOKEN_KEY, AdminApiClient } from './admin-api-client';

function setup(status: number) {
  const store = new Map<string, string>([
    [ADMIN_TOKEN_KEY, 'staff-token'],
    [ADMIN_TOKEN_EXPIRES_AT_KEY, '2999-01-01T00:00:00Z'],
  ]);
  let now = 10_000;
  const client = new AdminApiClient({
    baseURL: 'http://127.0.0.1:8787/api',
    storage: {
      getItem: (key) => store.get(key) ?? null,
      removeItem: (key) => store.delete(key),
    },
    now: () => now,
  });
  const onUnauthorized = vi.fn();
  client.setUnauthorizedHandler(onUnauthorized);
  const headers: Record<string, unknown>[] = [];
  client.api.defaults.adapter = (config) => {
    headers.push(AxiosHeaders.from(config.headers).toJSON());
    const response = { data: { ok: true }, status, statusText: '', headers: {}, config };
    return status >= 400
      ? Promise.reject(new AxiosError('failed', 'ERR_BAD_REQUEST', config, null, response))
      : Promise.resolve(response);
  };
  return {
    client,
    store,
    onUnauthorized,
    headers,
    advance: (ms: number) => {
      now += ms;
    },
  };
}

describe('AdminApiClient', () => {
  it('sends the staff token and no scope or socket headers; yields the body', async () => {
    const { client, headers } = setup(200);
    await expect(client.get('/admin/auth/me')).resolves.toEqual({ ok: true });
    expect(headers[0]).toMatchObject({ Authorization: 'Bearer staff-token' });
    expect(headers[0]).not.toHaveProperty('X-Enterprise-Id');
    expect(headers[0]).not.toHaveProperty('X-Socket-ID');
  });

  it('on 401 clears both keys and calls back once per burst', async () => {
    const { client, store, onUnauthorized, advance } = setup(401);
    await expect(client.get('/admin/a')).rejects.toBeInstanceOf(AxiosError);
    expect(store.has(ADMIN_TOKEN_KEY)).toBe(false);
    expect(store.has(ADMIN_TOKEN_EXPIRES_AT_KEY)).toBe(false);
    advance(999);
    await expect(client.get('/admin/b')).rejects.toBeInstanceOf(AxiosError);
    expect(onUnauthorized).toHaveBeenCalledTimes(1);
    advance(2_000);
    await expect(client.get('/admin/c')).rejects.toBeInstanceOf(AxiosError);
    expect(onUnauthorized).toHaveBeenCalledTimes(2);
  });
});
