import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryRouter, useLocation } from 'react-router';
import type { ServiceError } from '../api/service-error';
import { MANUAL_STATUS_CHANGE_EVENT } from '../events/window-events';
import { useAuth } from './auth-context';
import type { CurrentUserAnswer } from './auth-service';
import type { SignInResult } from './auth-types';
import { AuthProvider, type AuthService } from './AuthProvider';

const storedUser = { id: 7, name: 'Ana', email: 'ana@example.com', status: 'online' };

/** A service wrapper's rejection: a plain ServiceError record, as the wrappers throw. */
function failure(status: number, body?: unknown): Promise<never> {
  const error: ServiceError = {
    status,
    message: 'failed',
    ...(body !== undefined ? { body } : {}),
  };
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(error);
}

function fakeService(overrides: Partial<AuthService> = {}): AuthService {
  return {
    signIn: vi.fn<AuthService['signIn']>(() => failure(401)),
    exchangeCode: vi.fn<AuthService['exchangeCode']>(() => failure(404)),
    currentUser: vi.fn<AuthService['currentUser']>(() =>
      Promise.resolve({ user: storedUser } as CurrentUserAnswer),
    ),
    ...overrides,
  };
}

const seen: { auth: ReturnType<typeof useAuth> | null; path: string } = { auth: null, path: '' };

function Probe({
  onRender,
}: {
  onRender: (auth: ReturnType<typeof useAuth>, path: string) => void;
}) {
  onRender(useAuth(), useLocation().pathname);
  return null;
}

function remember(auth: ReturnType<typeof useAuth>, path: string) {
  seen.auth = auth;
  seen.path = path;
}

function mount(service: AuthService, at = '/') {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={[at]}>
        <AuthProvider service={service}>
          <Probe onRender={remember} />
        </AuthProvider>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

function current() {
  if (!seen.auth) throw new Error('the provider did not render');
  return seen.auth;
}

/** Lets pending promises and the next timer turn run. */
async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function storeSignedIn() {
  localStorage.setItem('user', JSON.stringify(storedUser));
  localStorage.setItem('token', 'tok');
}

describe('AuthProvider', () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    seen.auth = null;
  });
  afterEach(cleanup);

  it('starts signed out without a stored user and token, and asks nothing', () => {
    localStorage.setItem('user', 'undefined');
    localStorage.setItem('token', 'tok');
    const service = fakeService();
    mount(service);
    expect(current().isAuthenticated).toBe(false);
    expect(service.currentUser).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'a network failure keeps the stored session', status: 500, signedIn: true },
    { name: 'a 502 keeps the stored session', status: 502, signedIn: true },
    { name: '401 signs out', status: 401, signedIn: false },
    { name: '403 signs out', status: 403, signedIn: false },
  ])('restore: $name', async ({ status, signedIn }) => {
    storeSignedIn();
    mount(fakeService({ currentUser: () => failure(status) }), '/');
    expect(current().isAuthenticated).toBe(true);
    await settle();
    await settle();
    expect(current().isAuthenticated).toBe(signedIn);
    expect(current().user?.id).toBe(signedIn ? 7 : undefined);
    expect(seen.path).toBe(signedIn ? '/' : '/login');
    expect(localStorage.getItem('token')).toBe(signedIn ? 'tok' : null);
  });

  it('restore takes the presence status and announces an automatic absence', async () => {
    storeSignedIn();
    const announced: unknown[] = [];
    const listener = (event: Event) => announced.push((event as CustomEvent).detail);
    window.addEventListener(MANUAL_STATUS_CHANGE_EVENT, listener);
    mount(
      fakeService({
        currentUser: () =>
          Promise.resolve({
            user: { ...storedUser, status: 'online' },
            presence: { status: 'absent', away_type: 'idle' },
          }),
      }),
    );
    await settle();
    window.removeEventListener(MANUAL_STATUS_CHANGE_EVENT, listener);
    expect(current().user).toMatchObject({ status: 'absent', away_type: 'idle' });
    expect(announced).toEqual([{ status: 'absent', is_auto: true }]);
    expect(JSON.parse(localStorage.getItem('user') ?? '{}')).toMatchObject({ status: 'absent' });
  });

  it('refreshCurrentUser is single-flight', async () => {
    storeSignedIn();
    let answer: (value: CurrentUserAnswer) => void = () => undefined;
    const currentUser = vi.fn<AuthService['currentUser']>(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    mount(fakeService({ currentUser }));
    const again = current().refreshCurrentUser();
    expect(currentUser).toHaveBeenCalledTimes(1);
    answer({ user: { ...storedUser, name: 'Ana Maria' } });
    await expect(again).resolves.toMatchObject({ name: 'Ana Maria' });
  });

  it('loginUser applies the result and stores it', async () => {
    const result: SignInResult = {
      user: { id: 9, name: 'Bia', email_verified_at: null },
      token: 'new-token',
      role: { role_name: 'member' },
      preferences: { desktop_theme: 'dark' },
      invite_accepted: true,
    };
    mount(fakeService({ signIn: () => Promise.resolve(result) }), '/login');
    let outcome: boolean | undefined;
    await act(async () => {
      outcome = await current().loginUser({ email: 'bia@example.com', password: 'x' });
    });
    expect(outcome).toBe(true);
    expect(current()).toMatchObject({ isAuthenticated: true, token: 'new-token', permissions: [] });
    expect(localStorage.getItem('token')).toBe('new-token');
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(JSON.parse(sessionStorage.getItem('role') ?? 'null')).toEqual({ role_name: 'member' });
    // An accepted invitation without a company uuid stays on the normal path.
    expect(seen.path).toBe('/login');
  });

  it.each([
    { name: 'wrong credentials yield false', body: { message: 'no' }, outcome: false },
    {
      name: 'a recoverable account re-throws the body',
      body: { can_recover: true },
      outcome: 'thrown',
    },
  ])('loginUser: $name', async ({ body, outcome }) => {
    mount(fakeService({ signIn: () => failure(401, body) }), '/login');
    let result: unknown;
    await act(async () => {
      result = await current()
        .loginUser({ email: 'a@example.com', password: 'x' })
        .catch((thrown: unknown) => ({ thrown }));
    });
    expect(result).toEqual(outcome === 'thrown' ? { thrown: body } : false);
    expect(current().isAuthenticated).toBe(false);
  });

  it('sign-out goes to /login at once and clears both storages on the next turn', async () => {
    storeSignedIn();
    sessionStorage.setItem('selectedEnterprise', '{"uuid":"x"}');
    mount(fakeService(), '/');
    await settle();
    act(() => {
      current().logoutContext();
    });
    expect(current().isAuthenticated).toBe(false);
    expect(seen.path).toBe('/login');
    expect(localStorage.getItem('token')).toBe('tok');
    await settle();
    expect(localStorage.length).toBe(0);
    expect(sessionStorage.length).toBe(0);
  });
});
