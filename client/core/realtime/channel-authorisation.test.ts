import { describe, expect, it, vi } from 'vitest';
import {
  authorisationHeaders,
  requestChannelAuthorisation,
  type AuthorisationEnvironment,
} from './channel-authorisation';

const ROUTE = 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa';
const STORED = 'bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb';

function environment(overrides: Partial<AuthorisationEnvironment> = {}): AuthorisationEnvironment {
  return {
    apiBaseUrl: 'http://127.0.0.1:8787/api',
    fetch: vi.fn<typeof fetch>(() =>
      Promise.resolve(new Response(JSON.stringify({ auth: 'key:sig' }), { status: 200 })),
    ),
    token: () => 'tok',
    currentPath: () => '/',
    storedCompanyUuid: () => STORED,
    ...overrides,
  };
}

describe('the channel authorisation request', () => {
  it.each([
    ['a company in the address wins', `/c/${ROUTE}/chat`, 'tok', ROUTE],
    [
      'a company segment that is no UUID gives way to the stored one',
      '/c/abc/notes',
      'tok',
      STORED,
    ],
    ['without a company in the address the stored one is sent', '/verify-email', 'tok', STORED],
  ])('%s', (_case, path, token, company) => {
    expect(
      authorisationHeaders(environment({ currentPath: () => path, token: () => token })),
    ).toEqual({
      'Content-Type': 'application/json',
      Authorization: 'Bearer tok',
      'X-Enterprise-Id': company,
    });
  });

  it('goes without a token or a company when there are none', () => {
    expect(
      authorisationHeaders(environment({ token: () => null, storedCompanyUuid: () => null })),
    ).toEqual({ 'Content-Type': 'application/json' });
  });

  it('posts the socket and channel to the service and hands over the answer, whatever its status', async () => {
    const send = vi.fn<typeof fetch>(() =>
      Promise.resolve(new Response(JSON.stringify({ message: 'no' }), { status: 403 })),
    );
    const answer = await requestChannelAuthorisation(
      { socketId: '1.2', channelName: 'private-user.7' },
      environment({ fetch: send }),
    );
    expect(answer).toEqual({ message: 'no' });
    const [url, init] = send.mock.calls[0] ?? [];
    expect(url).toBe('http://127.0.0.1:8787/api/broadcasting/auth');
    expect(init?.method).toBe('POST');
    expect(JSON.parse(init?.body as string)).toEqual({
      socket_id: '1.2',
      channel_name: 'private-user.7',
    });
  });

  it('fails when the request fails', async () => {
    const send = vi.fn<typeof fetch>(() => Promise.reject(new TypeError('offline')));
    await expect(
      requestChannelAuthorisation(
        { socketId: '1.2', channelName: 'x' },
        environment({ fetch: send }),
      ),
    ).rejects.toThrow('offline');
  });
});
