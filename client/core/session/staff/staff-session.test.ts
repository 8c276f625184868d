import {
  AxiosError,
  AxiosHeaders,
  type AxiosResponse,
  type InternalAxiosRequestConfig,
} from 'axios';
import { describe, expect, it } from 'vitest';
import { ADMIN_TOKEN_EXPIRES_AT_KEY, ADMIN_TOKEN_KEY } from '../../api/admin-api-client';
import { hasLiveStaffToken, staffSignInFailure } from './staff-session';

const NOW = Date.parse('2026-05-01T12:00:00Z');

describe('hasLiveStaffToken', () => {
  const storage = (token: string | null, expiresAt: string | null) => ({
    getItem: (key: string) =>
      key === ADMIN_TOKEN_KEY ? token : key === ADMIN_TOKEN_EXPIRES_AT_KEY ? expiresAt : null,
  });
  it.each([
    { name: 'no token', token: null, expiresAt: null, live: false },
    { name: 'a token without expiry', token: 't', expiresAt: null, live: true },
    { name: 'an expiry ahead', token: 't', expiresAt: '2026-05-01T12:00:01Z', live: true },
    { name: 'an expiry equal to now', token: 't', expiresAt: '2026-05-01T12:00:00Z', live: false },
    { name: 'an expiry past', token: 't', expiresAt: '2026-04-30T00:00:00Z', live: false },
    { name: 'an unreadable expiry', token: 't', expiresAt: 'soon', live: false },
  ])('$name → $live', ({ token, expiresAt, live }) => {
    expect(hasLiveStaffToken(storage(token, expiresAt), NOW)).toBe(live);
  });
});

describe('staffSignInFailure', () => {
  const failure = (status: number, data: unknown) => {
    const config = { headers: new AxiosHeaders() } as InternalAxiosRequestConfig;
    const response = { status, data, statusText: '', headers: {}, config } as AxiosResponse;
    return new AxiosError('failed', 'ERR_BAD_REQUEST', config, null, response);
  };
  it.each([
    [failure(401, { message: 'Conta bloqueada.' }), 'Conta bloqueada.'],
    [failure(401, {}), 'Credenciais inválidas.'],
    [failure(403, {}), 'Acesso restrito a administradores.'],
    [failure(500, {}), 'Não foi possível entrar no painel.'],
    [new AxiosError('Network Error'), 'Não foi possível entrar no painel.'],
  ])('%#: %s', (error, message) => {
    expect(staffSignInFailure(error).message).toBe(message);
  });
});
