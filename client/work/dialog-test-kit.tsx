import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import { AxiosError, AxiosHeaders, type AxiosResponse } from 'axios';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { vi } from 'vitest';
import {
  EnterpriseContext,
  type EnterpriseContextValue,
} from '../core/enterprise/enterprise-context';
import type { Company } from '../core/enterprise/enterprise-types';
import { AuthContext, type AuthContextValue } from '../core/session/auth-context';

/** One request the fake service received. */
export interface Call {
  readonly method: string;
  readonly url: string;
  readonly body: unknown;
}

/** A body to answer with, or a function of the call giving one (or throwing a failure). */
type Answer = unknown;

/**
 * A stand-in for the API client for unit tests: answers by "METHOD /path" (the first route that
 * is a prefix of the request wins), records every call, and fails like the real client with a
 * status and a body.
 */
export class FakeApi {
  readonly calls: Call[] = [];
  private readonly routes: [string, Answer][] = [];

  on(route: string, answer: Answer): this {
    this.routes.unshift([route, answer]);
    return this;
  }

  called(method: string, url: string): Call[] {
    return this.calls.filter((call) => call.method === method && call.url === url);
  }

  private answer(method: string, url: string, body: unknown): Promise<{ data: unknown }> {
    const call = { method, url, body };
    this.calls.push(call);
    const found = this.routes.find(([route]) => `${method} ${url}`.startsWith(route));
    if (!found) return Promise.reject(failure(404, { message: `no route for ${method} ${url}` }));
    try {
      const [, answer] = found;
      const data: unknown =
        typeof answer === 'function' ? (answer as (c: Call) => unknown)(call) : answer;
      return data instanceof Promise
        ? data.then((value: unknown) => ({ data: value }))
        : Promise.resolve({ data });
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
  }

  readonly client = {
    get: (url: string) => this.answer('GET', url, undefined),
    post: (url: string, body?: unknown) => this.answer('POST', url, body),
    put: (url: string, body?: unknown) => this.answer('PUT', url, body),
    delete: (url: string) => this.answer('DELETE', url, undefined),
  };
}

/** The error the real client throws for an answer with this status. */
export function failure(status: number, data: unknown = { message: 'refused' }): AxiosError {
  const response = {
    status,
    statusText: String(status),
    data,
    headers: {},
    config: { headers: new AxiosHeaders() },
  } as AxiosResponse;
  return new AxiosError('refused', 'ERR_BAD_RESPONSE', undefined, undefined, response);
}

export const COMPANY: Company = { id: 1, uuid: 'company-uuid', name: 'Alfa' };
export const ME = { id: 7, name: 'Ana', email: 'ana@example.test' };

function authValue(): AuthContextValue {
  return {
    user: ME,
    token: 'token',
    role: null,
    permissions: [],
    isAuthenticated: true,
    signedOutHere: false,
    loginUser: () => Promise.resolve(true),
    loginUserWithToken: () => Promise.resolve(),
    applyAuthSession: () => undefined,
    logoutContext: () => undefined,
    updateUserContext: () => undefined,
    refreshCurrentUser: () => Promise.resolve(null),
  };
}

function enterpriseValue(): EnterpriseContextValue {
  const none = () => undefined;
  return {
    enterprise: COMPANY,
    isEnterpriseLoading: false,
    isManualEnterpriseSwitching: false,
    onlineUsers: [],
    redirectTarget: null,
    handleEnterpriseChange: () => Promise.resolve(),
    applyEnterpriseState: none,
    updateEnterpriseContext: none,
    refreshEnterprise: () => Promise.resolve(),
    setEnterprise: none,
    beginManualEnterpriseSwitch: none,
    setIsEnterpriseLoading: none,
    setIsManualEnterpriseSwitching: none,
    leaveLostCompany: none,
  };
}

function LocationProbe() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

/** Renders inside a signed-in company at `path`, with a fresh cache. */
export function renderInCompany(ui: ReactNode, path = `/c/${COMPANY.uuid}`) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[path]}>
        <AuthContext value={authValue()}>
          <EnterpriseContext value={enterpriseValue()}>
            {ui}
            <LocationProbe />
          </EnterpriseContext>
        </AuthContext>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return { ...view, queryClient };
}

/** A spy that keeps what each toast said, by kind. */
export function toastSpy(toast: { success: unknown; error: unknown; info: unknown }) {
  const said: string[] = [];
  for (const kind of ['success', 'error', 'info'] as const) {
    vi.spyOn(toast as Record<typeof kind, (m: unknown) => unknown>, kind).mockImplementation(
      (message: unknown) => {
        said.push(`${kind}: ${String(message)}`);
        return 0;
      },
    );
  }
  return said;
}
