import axios, {
  AxiosError,
  type AxiosInstance,
  type AxiosRequestConfig,
  type AxiosResponse,
  type InternalAxiosRequestConfig,
} from 'axios';
import { reportError } from './error-reporter';
import {
  isScopeHeaderException,
  readStoredUuid,
  resolveRequestPath,
  resolveScopeFromPath,
  type RequestScope,
} from './request-scope';

/** Storage keys the interceptor reads on every request (owned by the session and selections). */
export const TOKEN_KEY = 'token';
export const SELECTED_ENTERPRISE_KEY = 'selectedEnterprise';
export const SELECTED_ENVIRONMENT_KEY = 'selectedEnvironment';

export const EXPIRED_SESSION_MESSAGE = 'Sessão expirada. Fazendo logout...';

/** Per-call options: query parameters, extra headers, credentials, upload progress, ... */
export type ApiRequestOptions = Pick<
  AxiosRequestConfig,
  'params' | 'headers' | 'withCredentials' | 'onUploadProgress' | 'signal' | 'timeout'
>;

/** What the client reads from the page; replaced in tests. */
export interface ApiClientEnvironment {
  readonly localStorage: Pick<Storage, 'getItem'>;
  readonly sessionStorage: Pick<Storage, 'getItem'>;
  readonly currentPath: () => string;
  readonly socketId: () => string | null;
  readonly notifyExpiredSession: (message: string) => void;
}

export interface ApiClientOptions {
  readonly baseURL: string;
  readonly skipScopeHeaders?: boolean;
  readonly withCredentials?: boolean;
  readonly environment: ApiClientEnvironment;
}

function readItem(storage: Pick<Storage, 'getItem'>, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/**
 * The wrapper every service call goes through: it adds the bearer token, the realtime socket id
 * and the scope headers, turns an expired session into a sign-out and reports failures once.
 */
export class ApiClient {
  readonly api: AxiosInstance;
  readonly skipScopeHeaders: boolean;
  readonly withCredentials: boolean;
  private logoutHandler: () => void = () => undefined;
  private readonly environment: ApiClientEnvironment;

  constructor(options: ApiClientOptions) {
    this.skipScopeHeaders = options.skipScopeHeaders ?? false;
    this.withCredentials = options.withCredentials ?? true;
    this.environment = options.environment;
    this.api = axios.create({
      baseURL: options.baseURL,
      withCredentials: this.withCredentials,
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    });
    this.initializeRequestInterceptor();
    this.initializeResponseInterceptor();
  }

  get<T = unknown>(url: string, options?: ApiRequestOptions): Promise<AxiosResponse<T>> {
    return this.api.get<T>(url, options);
  }

  post<T = unknown>(url: string, body?: unknown, options?: ApiRequestOptions) {
    return this.api.post<T>(url, body, options);
  }

  put<T = unknown>(url: string, body?: unknown, options?: ApiRequestOptions) {
    return this.api.put<T>(url, body, options);
  }

  patch<T = unknown>(url: string, body?: unknown, options?: ApiRequestOptions) {
    return this.api.patch<T>(url, body, options);
  }

  delete<T = unknown>(url: string, options?: ApiRequestOptions): Promise<AxiosResponse<T>> {
    return this.api.delete<T>(url, options);
  }

  setLogoutHandler(handler: () => void): void {
    this.logoutHandler = handler;
  }

  private get baseURL(): string {
    return this.api.defaults.baseURL ?? '';
  }

  resolveRequestPath(url: string | undefined): string {
    return resolveRequestPath(url, this.baseURL);
  }

  isScopeHeaderException(url: string | undefined): boolean {
    return isScopeHeaderException(url, this.baseURL);
  }

  getEnterpriseUuidFromStorage(): string | null {
    return readStoredUuid(this.environment.sessionStorage, SELECTED_ENTERPRISE_KEY);
  }

  getEnvironmentUuidFromStorage(): string | null {
    return readStoredUuid(this.environment.sessionStorage, SELECTED_ENVIRONMENT_KEY);
  }

  resolveScopeFromCurrentTab(): RequestScope {
    return resolveScopeFromPath(this.environment.currentPath(), {
      enterpriseUuid: () => this.getEnterpriseUuidFromStorage(),
      environmentUuid: () => this.getEnvironmentUuidFromStorage(),
    });
  }

  private addHeaders(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
    const headers = config.headers;
    const token = readItem(this.environment.localStorage, TOKEN_KEY);
    if (token && !headers.has('Authorization')) headers.set('Authorization', `Bearer ${token}`);

    const socketId = this.environment.socketId();
    if (socketId && !headers.has('X-Socket-ID')) headers.set('X-Socket-ID', socketId);

    const authenticated = Boolean(token) || headers.has('Authorization');
    if (this.skipScopeHeaders || !authenticated || this.isScopeHeaderException(config.url)) {
      return config;
    }
    // A header the caller set wins, even when empty: that is how a caller suppresses one.
    const scope = this.resolveScopeFromCurrentTab();
    if (scope.enterpriseUuid !== null && !headers.has('X-Enterprise-Id')) {
      headers.set('X-Enterprise-Id', scope.enterpriseUuid);
    }
    if (scope.environmentUuid !== null && !headers.has('X-Environment-Id')) {
      headers.set('X-Environment-Id', scope.environmentUuid);
    }
    return config;
  }

  initializeRequestInterceptor(): void {
    this.api.interceptors.request.use((config) => this.addHeaders(config));
  }

  initializeResponseInterceptor(): void {
    this.api.interceptors.response.use(
      (response) => response,
      (error: unknown) => this.handleError(error),
    );
  }

  /** The failure path: expired session, one report, then the same error to the caller. */
  handleError(error: unknown): Promise<never> {
    const axiosError = error instanceof AxiosError ? error : null;
    const response = axiosError?.response;
    const url = axiosError?.config?.url;

    if (
      response?.status === 401 &&
      !(url ?? '').includes('/auth') &&
      readItem(this.environment.localStorage, TOKEN_KEY)
    ) {
      this.environment.notifyExpiredSession(EXPIRED_SESSION_MESSAGE);
      this.logoutHandler();
    }

    const method = axiosError?.config?.method?.toUpperCase() ?? 'UNKNOWN';
    const shownUrl = url ?? 'unknown';
    reportError(error, {
      tags: {
        'http.method': method,
        'http.url': shownUrl,
        ...(response ? { 'http.status': String(response.status) } : {}),
        source: 'api-client.handleError',
      },
      ...(response
        ? {
            contexts: {
              response: {
                status: response.status,
                statusText: response.statusText,
                data: response.data as unknown,
              },
            },
          }
        : {}),
      fingerprint: [
        'ApiClient',
        method,
        shownUrl,
        response ? String(response.status) : 'network-error',
      ],
    });
    // Callers read status and body from the original error.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- passed on unchanged
    return Promise.reject(error);
  }
}
